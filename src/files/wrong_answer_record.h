// The 14 bytes of a wrong-answer record: a ten-character date, then the
// minuend and the subtrahend as 16-bit little-endian integers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/files.h"
#include "machine/sjis.h"

constexpr size_t DateLength = 10;

struct WrongAnswerRecord {
  machine::Text date;  // ten characters, "YYYY-MM-DD"
  int16_t minuend = 0;
  int16_t subtrahend = 0;
};

// The problem a record names.
struct RecordedProblem {
  int16_t minuend = 0;
  int16_t subtrahend = 0;
};

WrongAnswerRecord recordFromBuffer(const machine::RecordBuffer& buffer);
void recordToBuffer(const WrongAnswerRecord& record, machine::RecordBuffer& buffer);
// The problem of the record at `record`.
RecordedProblem problemOfRecord(const unsigned char* record);
// The date field of the record at `record`: the text cut to ten bytes, blank-padded.
void writeDateField(const machine::Text& date, unsigned char* record);
