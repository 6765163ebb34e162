// The 14 bytes of a wrong-answer record: a ten-character date, then the
// minuend and the subtrahend as 16-bit little-endian integers (a problem
// of another width keeps its low 16 bits).
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/subtraction.h"
#include "machine/files.h"
#include "machine/sjis.h"

constexpr size_t DateLength = 10;

struct WrongAnswerRecord {
  machine::Text date;  // ten characters, "YYYY-MM-DD"
  Subtraction problem;
};

WrongAnswerRecord recordFromBuffer(const machine::RecordBuffer& buffer);
void recordToBuffer(const WrongAnswerRecord& record, machine::RecordBuffer& buffer);
// The problem of the record at `record`.
Subtraction problemOfRecord(const unsigned char* record);
// The date field of the record at `record`: the text cut to ten bytes, blank-padded.
void writeDateField(const machine::Text& date, unsigned char* record);
