/*
 * Converts a wrong-answer record to and from its fixed byte layout, with both directions sharing
 * the same offsets so that what one writes the other reads back.
 */
#include "records/wrong_answer_record.h"

#include <algorithm>

namespace {

constexpr size_t DateLength = 10;

int16_t readInt16(const RecordBuffer& buffer, size_t at) {
  // The detour through uint16_t keeps the sign: bytes FE FF join to 0xFFFE, which becomes -2.
  return static_cast<int16_t>(static_cast<uint16_t>(buffer[at] | (buffer[at + 1] << 8)));
}

void writeInt16(RecordBuffer& buffer, size_t at, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  buffer[at] = static_cast<unsigned char>(bits & 0xFF);
  buffer[at + 1] = static_cast<unsigned char>(bits >> 8);
}

}  // namespace

WrongAnswerRecord recordFromBuffer(const RecordBuffer& buffer) {
  WrongAnswerRecord record;
  // All ten bytes are taken, so a date padded on writing comes back with its trailing blanks.
  record.date.assign(buffer.begin(), buffer.begin() + DateLength);
  record.minuend = readInt16(buffer, DateLength);
  record.subtrahend = readInt16(buffer, DateLength + 2);
  return record;
}

void recordToBuffer(const WrongAnswerRecord& record, RecordBuffer& buffer) {
  // A fixed-length field: cut to ten bytes, blank-padded.
  std::fill(buffer.begin(), buffer.begin() + DateLength, static_cast<unsigned char>(' '));
  std::copy_n(record.date.begin(), std::min(record.date.size(), DateLength), buffer.begin());
  writeInt16(buffer, DateLength, record.minuend);
  writeInt16(buffer, DateLength + 2, record.subtrahend);
}
