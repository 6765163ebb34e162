/*
 * Turns a learner's answer log into sessions with their problems, and fixed-length wrong-answer
 * records into dated subtractions, either from bytes in memory or from files read within size
 * bounds. Log lines pass in file order through one LogReader: a header line sets where each column
 * is, a start line opens a session, and the lines after it add to or change the latest session and
 * its latest problem. Order therefore carries meaning, and a line that does not fit the state
 * reached so far is counted as skipped. The file readers also report through FileReading what went
 * wrong and how much was left unread.
 */
#include "teacher/learner_files.h"

#include <algorithm>
#include <cstdint>

#include "files/answer_log_format.h"
#include "files/wrong_answer_record.h"
#include "machine/outside_file.h"
#include "machine/plain_text.h"

using namespace machine;

namespace {

namespace F = AnswerLogFormat;

// Takes off one pair of quotes, and only when both ends have one; a lone quote character stays as
// it is.
std::string_view unquoted(std::string_view field) {
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') return field.substr(1, field.size() - 2);
  return field;
}

// The fields are views into `line` and last no longer than its buffer. An empty line gives one
// empty field, and "a,,b" gives three.
void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  for (;;) {
    const size_t comma = line.find(',');
    fields.push_back(unquoted(line.substr(0, comma)));
    if (comma == std::string_view::npos) return;
    line.remove_prefix(comma + 1);
  }
}

int placeIndex(std::string_view name) {
  for (size_t i = 0; i < F::PlaceNames.size(); ++i)
    if (name == F::PlaceNames[i]) return static_cast<int>(i);
  return -1;
}

// The log's lines turned into sessions, the fields found through the header.
class LogReader {
 public:
  explicit LogReader(AnswerLogContents& out) : out_(out) {}

  void line(std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    splitFields(text, fields_);
    // A header names the columns; no line of an event has a field "date" and a field "event".
    const auto has = [&](const char* name) { return std::find(fields_.begin(), fields_.end(), name) != fields_.end(); };
    if (has(F::ColumnNames[F::Date]) && has(F::ColumnNames[F::Event])) {
      header();
      return;
    }
    // The order matters: event() changes the sessions, so it runs only once a header is known and
    // the line has no more fields than the header. A line with fewer fields is let through, its
    // absent ones reading as empty.
    if (!haveHeader_ || fields_.size() > names_.size() || !event()) ++out_.linesSkipped;
  }

 private:
  void header() {
    // Copied into strings, since the names must outlive the line that `fields_` points into.
    names_.assign(fields_.begin(), fields_.end());
    for (size_t c = 0; c < F::ColumnCount; ++c) {
      // SIZE_MAX marks a column the header lacks; field() then finds it past the end of any line
      // and gives an empty view. Of two columns with the same name, the last is taken.
      at_[c] = SIZE_MAX;
      for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == F::ColumnNames[c]) at_[c] = i;
    }
    haveHeader_ = at_[F::Date] != SIZE_MAX && at_[F::Event] != SIZE_MAX;
  }

  std::string_view field(F::Column column) const {
    const size_t i = at_[column];
    return i < fields_.size() ? fields_[i] : std::string_view();
  }
  bool number(F::Column column, int& value) const { return readWholeNumber(field(column), value); }

  bool event() {
    const std::string_view name = field(F::Event);
    if (name == F::Start) return start();
    if (name == F::Shown) return shown();
    if (name == F::Key) return key();
    if (name == F::Tiles) return tiles();
    if (name == F::End || name == F::Left) return end(name == F::End);
    return false;
  }

  // Opens a new session without closing the one before, which keeps the ending Open if no end line
  // came for it.
  bool start() {
    Session session;
    if (field(F::Kind) == F::ReplayKind) session.kind = Session::Kind::Replay;
    else if (field(F::Kind) != F::TestKind) return false;
    session.date = field(F::Date);
    session.time = field(F::Time);
    // The result is not checked: a line without a readable interval still opens the session.
    number(F::Interval, session.interval);
    session.replayKeeps = field(F::Mode) == F::ReplayKeep;
    out_.sessions.push_back(std::move(session));
    return true;
  }

  // May leave `answer` half filled when it returns false, so callers pass a local one and drop it
  // on failure.
  bool problemOfLine(ProblemAnswer& answer) const {
    if (!number(F::Problem, answer.number) || !number(F::Minuend, answer.problem.minuend) ||
        !number(F::Subtrahend, answer.problem.subtrahend))
      return false;
    answer.date = field(F::Date);
    return answer.problem.minuend >= 0 && answer.problem.minuend <= 999 && answer.problem.subtrahend >= 0 &&
           answer.problem.subtrahend <= 999;
  }

  bool shown() {
    if (out_.sessions.empty()) return false;
    ProblemAnswer answer;
    if (!problemOfLine(answer)) return false;
    Session& session = out_.sessions.back();
    session.problems.push_back(std::move(answer));
    ++session.problemsShown;
    return true;
  }

  // The problem a key or tile line belongs to: the last one shown.
  ProblemAnswer* current() {
    ProblemAnswer line;
    if (out_.sessions.empty() || out_.sessions.back().problems.empty() || !problemOfLine(line)) return nullptr;
    // The number and both operands must match, so a key line that names an earlier problem is
    // skipped rather than credited to the last one. The pointer holds until another problem or
    // session is added.
    ProblemAnswer& last = out_.sessions.back().problems.back();
    const bool same = last.number == line.number && last.problem == line.problem;
    return same ? &last : nullptr;
  }

  bool key() {
    ProblemAnswer* answer = current();
    const int place = placeIndex(field(F::Place));
    const std::string_view typed = field(F::Typed);
    int expected = 0;
    // Every check that can fail comes before the first change to the session, so a skipped line
    // leaves no half-made count. The expected digit must be readable but is not used further.
    if (answer == nullptr || place < 0 || !number(F::Expected, expected)) return false;
    const bool right = field(F::Judged) == F::Right;
    if (!right && field(F::Judged) != F::Wrong) return false;
    int digit = NotADigit;
    if (typed.size() == 1 && typed[0] >= '0' && typed[0] <= '9') digit = typed[0] - '0';
    else if (typed != F::NotADigit) return false;
    // A key that is no digit and was judged right stands for the 0 it counts as.
    if (digit == NotADigit && right) digit = 0;
    Session& session = out_.sessions.back();
    // Wrong keys count in every mode and after the tiles too, unlike the first digits below.
    if (!right) ++session.wrongDigits;
    const bool normal = field(F::AnswerMode) == F::NormalMode;
    int& first = answer->first[static_cast<size_t>(place)];
    // Only the first key of a column is kept: with 4 judged wrong and then 5 judged right, `first`
    // stays 4. Keys typed after a tile request, or outside normal mode, leave it Unanswered.
    if (normal && !answer->tilesAsked && first == Unanswered) first = digit;
    if (right && place == 2) answer->completed = true;
    return true;
  }

  bool tiles() {
    ProblemAnswer* answer = current();
    if (answer == nullptr) return false;
    answer->tilesAsked = true;
    ++out_.sessions.back().tileRequests;
    return true;
  }

  bool end(bool completed) {
    // A session ends once; a second end line is skipped and cannot change the ending or the score.
    if (out_.sessions.empty() || out_.sessions.back().ending != Session::Ending::Open) return false;
    Session& session = out_.sessions.back();
    session.ending = completed ? Session::Ending::Completed : Session::Ending::Left;
    int score = 0;
    if (completed && session.kind == Session::Kind::Test && number(F::Score, score)) session.score = score;
    return true;
  }

  AnswerLogContents& out_;
  std::vector<std::string> names_;
  std::array<size_t, F::ColumnCount> at_{};
  // Valid only during line(), as the views point into the text passed to it; a member so that its
  // storage is reused from line to line.
  std::vector<std::string_view> fields_;
  bool haveHeader_ = false;
};

}  // namespace

AnswerLogContents parseAnswerLog(std::string_view text) {
  AnswerLogContents contents;
  LogReader reader(contents);
  for (;;) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      if (!text.empty()) ++contents.linesSkipped;  // torn: the writer had not finished it
      break;
    }
    reader.line(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return contents;
}

namespace {

void appendRecords(std::string_view bytes, std::vector<WrongAnswerEntry>& records) {
  // The condition asks for a whole record, so up to RecordLength - 1 bytes at the end are dropped.
  for (size_t at = 0; at + RecordLength <= bytes.size(); at += RecordLength) {
    const Subtraction problem = problemOfRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at));
    records.push_back({std::string(bytes.substr(at, DateLength)), problem});
  }
}

// Reads the lines from `offset` on, at most `budget` bytes of them; the first
// one is only the end of a line when `fromInsideALine`.
void readLogLines(OutsideFile& file, LogReader& reader, AnswerLogContents& contents, FileReading& reading,
                  uint64_t offset, uint64_t budget, bool fromInsideALine) {
  OutsideLines lines(file, LongestLogLine, offset, budget);
  std::string_view line;
  bool first = fromInsideALine;
  while (lines.next(line)) {
    // A first part too long to be a line has been skipped already.
    if (first && lines.linesTooLong() == 0) reading.bytesNotRead += line.size();
    else if (lines.lineEnded()) reader.line(line);
    else ++contents.linesSkipped;  // torn: the writer had not finished it
    first = false;
  }
  // A line too long is counted in both places: as such for this file, and among the lines skipped.
  reading.linesTooLong += lines.linesTooLong();
  contents.linesSkipped += lines.linesTooLong();
}

}  // namespace

std::vector<WrongAnswerEntry> parseWrongAnswerFile(std::string_view bytes) {
  std::vector<WrongAnswerEntry> records;
  appendRecords(bytes, records);
  return records;
}

AnswerLogContents readAnswerLog(const std::string& path, FileReading& reading) {
  AnswerLogContents contents;
  OutsideFile file(path);
  if (!file.isOpen()) {
    reading.problem = file.problem();
    return contents;
  }
  LogReader reader(contents);
  if (file.size() <= LogBytesRead) {
    readLogLines(file, reader, contents, reading, 0, file.size(), false);
  } else {
    // The header names the columns of what follows; then the newest part, from
    // its first whole line on (the lines before it there belong to no session).
    OutsideLines header(file, LongestLogLine, 0, LongestLogLine + 1);
    std::string_view line;
    if (header.next(line) && header.lineEnded()) reader.line(line);
    const uint64_t from = file.size() - LogBytesRead;
    // Set before the call below, which adds to it the length of the partial line it passes over.
    reading.bytesNotRead = from;
    // Starts one byte early: if that byte is a line end, the partial line is empty and the line
    // beginning at `from` is kept whole. For a log 100 bytes over the bound, `from` is 100 and
    // reading starts at 99.
    readLogLines(file, reader, contents, reading, from - 1, LogBytesRead + 1, true);
  }
  // A failure midway is reported along with the sessions read before it.
  if (!file.problem().empty()) reading.problem = file.problem();
  return contents;
}

std::vector<WrongAnswerEntry> readWrongAnswerFile(const std::string& path, FileReading& reading) {
  std::vector<WrongAnswerEntry> records;
  OutsideFile file(path);
  if (!file.isOpen()) {
    reading.problem = file.problem();
    return records;
  }
  const uint64_t bound = WrongAnswerRecordsRead * RecordLength;
  const uint64_t wanted = file.size() < bound ? file.size() : bound;
  // A multiple of the record length, so no record is split between two chunks: 14 bytes times 4096
  // is 57344.
  std::string chunk(RecordLength << 12, '\0');
  for (uint64_t at = 0; at < wanted;) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(chunk.size(), wanted - at));
    const size_t read = file.readAt(chunk.data(), size, at);
    appendRecords(std::string_view(chunk.data(), read), records);
    if (read < size) break;  // the end, or a failure told below
    at += read;
  }
  if (file.size() > bound) reading.bytesNotRead = file.size() - bound;
  if (!file.problem().empty()) reading.problem = file.problem();
  return records;
}
