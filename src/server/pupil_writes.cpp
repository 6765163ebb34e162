/*
 * Turns the bytes of a sync into a PupilSync, or refuses them whole: one bad write discards those
 * parsed before it. parsePupilSync moves a view forward through greeting, device and writes, its
 * helpers cutting off the front what they have read. Kind, file name and data are checked together
 * before the write is added to the result. No file is touched here.
 */
#include "server/pupil_writes.h"

#include "files/answer_log_line.h"
#include "machine/files.h"

using namespace machine;

namespace {

constexpr std::string_view Greeting = "velkora-sync 1 ";
constexpr size_t DateLength = 10;
constexpr int MaximumDigits = 18;  // every such number fits 64 bits

// Reads a decimal number and the character after it; false when there is none.
bool readNumber(std::string_view& text, char end, uint64_t& number) {
  number = 0;
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Tested before a nineteenth digit is taken in, so the number cannot overflow. Leading zeros
    // count as digits too.
    if (i == MaximumDigits) return false;
    number = number * 10 + static_cast<uint64_t>(text[i] - '0');
    ++i;
  }
  // With a space as the end, "12 x" gives 12 and leaves "x", while "12" alone or " 12" fails and
  // leaves the text as it was.
  if (i == 0 || i >= text.size() || text[i] != end) return false;
  text.remove_prefix(i + 1);
  return true;
}

// Two spaces in a row give an empty word, which later matches no kind and is refused.
bool readWord(std::string_view& text, std::string_view& word) {
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return false;
  word = text.substr(0, space);
  text.remove_prefix(space + 1);
  return true;
}

// A problem's number as a record stores it: 16 bits, little-endian.
int recordNumber(std::string_view record, size_t at) {
  // The casts keep bytes of 0x80 and above from turning negative. The bytes 2C 01 give 300.
  return static_cast<unsigned char>(record[at]) | static_cast<unsigned char>(record[at + 1]) << 8;
}

// Records as the drill writes them: a date of the calendar, and a problem of
// at most three digits a side that leaves no negative difference.
bool areWholeRecords(std::string_view data) {
  if (data.empty() || data.size() % RecordLength != 0) return false;
  for (size_t at = 0; at < data.size(); at += RecordLength) {
    const std::string_view record = data.substr(at, RecordLength);
    // The date takes bytes 0 to 9, the minuend 10 and 11, the subtrahend 12 and 13. Holding the
    // subtrahend to the minuend also keeps it within 999.
    const int minuend = recordNumber(record, DateLength), subtrahend = recordNumber(record, DateLength + 2);
    if (!isDrillDate(record.substr(0, DateLength)) || minuend > 999 || subtrahend > minuend) return false;
  }
  return true;
}

// Answer log lines: each one whole, an event line the drill writes (the
// server writes the header where a log begins).
bool areWholeLines(std::string_view data) {
  if (data.empty() || data.back() != '\n') return false;
  for (size_t start = 0; start < data.size();) {
    // The last byte is known to be a line end, so this search always finds one.
    const size_t end = data.find('\n', start);
    if (!isAnswerLogLine(data.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool isDeviceId(std::string_view device) {
  if (device.size() < 16 || device.size() > 64) return false;
  for (const char c : device)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
      return false;
  return true;
}

std::optional<PupilSync> parsePupilSync(std::string_view body) {
  if (body.substr(0, Greeting.size()) != Greeting) return std::nullopt;
  body.remove_prefix(Greeting.size());
  const size_t lineEnd = body.find('\n');
  if (lineEnd == std::string_view::npos) return std::nullopt;
  PupilSync sync;
  sync.device = std::string(body.substr(0, lineEnd));
  if (!isDeviceId(sync.device)) return std::nullopt;
  body.remove_prefix(lineEnd + 1);

  // A body that ends after the device line is valid and gives no writes.
  while (!body.empty()) {
    PupilWrite write;
    std::string_view kind;
    uint64_t nameLength = 0;
    uint64_t dataLength = 0;
    if (!readNumber(body, ' ', write.sequence) || write.sequence == 0) return std::nullopt;
    // Numbers must rise but may skip: 3 then 5 passes, 3 then 3 does not.
    if (!sync.writes.empty() && write.sequence <= sync.writes.back().sequence) return std::nullopt;
    if (!readWord(body, kind) || !readNumber(body, ' ', nameLength) || !readNumber(body, '\n', dataLength))
      return std::nullopt;
    // The name is measured first, so the subtraction cannot wrap. With 20 bytes left and a name of
    // 8, the data may have 12.
    if (nameLength > body.size() || dataLength > body.size() - nameLength) return std::nullopt;
    std::optional<LearnerFileName> file = learnerFileName(body.substr(0, nameLength));
    const std::string_view data = body.substr(nameLength, dataLength);
    body.remove_prefix(nameLength + dataLength);
    if (!file) return std::nullopt;
    // A known kind on the wrong sort of file, such as "lines" for wrong answers, falls through to
    // the refusal.
    if (kind == "records" && file->kind == LearnerFileKind::WrongAnswers && areWholeRecords(data)) {
      write.kind = WriteKind::AppendRecords;
    } else if (kind == "drop" && file->kind == LearnerFileKind::WrongAnswers && !data.empty() &&
               data.size() % RecordLength == 0) {
      write.kind = WriteKind::DropRecords;
    } else if (kind == "lines" && file->kind == LearnerFileKind::AnswerLog && areWholeLines(data)) {
      write.kind = WriteKind::AppendLines;
    } else {
      return std::nullopt;
    }
    write.file = std::move(*file);
    write.data = std::string(data);
    sync.writes.push_back(std::move(write));
  }
  return sync;
}
