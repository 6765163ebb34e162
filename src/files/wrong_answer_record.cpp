/*
 * Converts wrong-answer records between their bytes and their fields. Reading and writing share
 * one layout, with the date at byte 0, the minuend at 10 and the subtrahend at 12, so both
 * directions must change together. Numbers are built byte by byte, which makes the result
 * independent of the machine's byte order.
 */
#include "files/wrong_answer_record.h"

#include <algorithm>

using namespace machine;

namespace {

int16_t readInt16(const unsigned char* bytes) {
  // Bytes FC 02 give 252 + 2 * 256 = 764; FF FF gives -1.
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

void writeInt16(RecordBuffer& buffer, size_t at, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  buffer[at] = static_cast<unsigned char>(bits & 0xFF);
  buffer[at + 1] = static_cast<unsigned char>(bits >> 8);
}

}  // namespace

WrongAnswerRecord recordFromBuffer(const RecordBuffer& buffer) {
  WrongAnswerRecord record;
  record.date = Text::fromBytes({reinterpret_cast<const char*>(buffer.data()), DateLength});
  record.problem = problemOfRecord(buffer.data());
  return record;
}

Subtraction problemOfRecord(const unsigned char* record) {
  return {readInt16(record + DateLength), readInt16(record + DateLength + 2)};
}

void writeDateField(const Text& date, unsigned char* record) {
  // A fixed-length field: cut to ten bytes, blank-padded.
  std::fill(record, record + DateLength, static_cast<unsigned char>(' '));
  // A shorter date overwrites only the front, leaving the blanks behind it.
  std::copy_n(date.bytes().begin(), std::min(date.size(), DateLength), record);
}

void recordToBuffer(const WrongAnswerRecord& record, RecordBuffer& buffer) {
  writeDateField(record.date, buffer.data());
  writeInt16(buffer, DateLength, static_cast<int16_t>(record.problem.minuend));
  writeInt16(buffer, DateLength + 2, static_cast<int16_t>(record.problem.subtrahend));
}
