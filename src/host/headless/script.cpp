/*
 * Turns a text of commands into a list of steps and plays them against a program on the headless
 * host. Script::parse fills the list through the same builder methods that code can call directly.
 * runScript hangs a Runner on the host's hooks and starts the program; from then on each rest of
 * the program calls the Runner, which performs steps until one has to wait, then returns and lets
 * the program go on. A run is cut short by an exception thrown out of that rest, and runScript
 * turns it into a ScriptResult.
 */
#include "host/headless/script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "machine/machine.h"
#include "machine/outside_file.h"
#include "machine/plain_text.h"

using namespace machine;

namespace {

// Thrown out of the host's rest when the steps are all done: the run is over.
struct ScriptFinished {};
// An idle step that met no wait for input in time.
struct IdleTimedOut {
  int line = 0;
};
// A step that could not do its work (a file that cannot be written).
struct StepFailed {
  int line = 0;
  std::string reason;
};

// One hour of virtual time. The message in runScript spells out 3600 s, so the two must change
// together.
constexpr uint64_t IdleLimitMs = 3600 * 1000;
// The message in parseSeconds names this bound as 86400.
constexpr double LongestWaitSeconds = 86400;
// A script is a text of commands; anything larger is no script.
constexpr size_t LongestScriptBytes = 4 << 20;

std::string lineLabel(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : ""; }

[[noreturn]] void bad(const std::string& reason) { throw ScriptError{0, reason}; }

std::string upper(std::string s) {
  // toupper is undefined for negative values other than EOF, hence the cast for bytes from 0x80
  // up.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Leaves out the blank, which separates keys and so has the name SPACE. Bytes from 0x80 up fail
// one of the two tests whether char is signed or not.
bool printable(char c) { return c > ' ' && c < 0x7f; }

HostInput keyInput(HostKey key, char character = 0, bool graph = false) {
  HostInput input;
  input.kind = HostInput::Kind::Key;
  input.key = key;
  input.character = character;
  input.graph = graph;
  return input;
}

HostInput parseKey(const std::string& token) {
  // A single character is taken before the names and keeps its case, so "a" and "A" are different
  // keys, while "ret" and "RET" are the same.
  if (token.size() == 1 && printable(token[0])) return keyInput(HostKey::Character, token[0]);
  const std::string name = upper(token);
  // The prefix is compared in upper case but the character comes from the token as written:
  // "grph+a" gives a lower-case a.
  if (name.size() == 6 && name.compare(0, 5, "GRPH+") == 0 && printable(token[5]))
    return keyInput(HostKey::Character, token[5], true);
  if (name == "RET") return keyInput(HostKey::Return);
  if (name == "ESC") return keyInput(HostKey::Escape);
  if (name == "BS") return keyInput(HostKey::Backspace);
  if (name == "TAB") return keyInput(HostKey::Tab);
  if (name == "SPACE") return keyInput(HostKey::Character, ' ');
  if (name == "UP") return keyInput(HostKey::Up);
  if (name == "DOWN") return keyInput(HostKey::Down);
  if (name == "LEFT") return keyInput(HostKey::Left);
  if (name == "RIGHT") return keyInput(HostKey::Right);
  // F10 is the one name with two digits; F0 and F11 fall through to the unknown key error.
  if (name == "F10" || (name.size() == 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9')) {
    HostInput input = keyInput(HostKey::Function);
    input.function = name == "F10" ? 10 : name[1] - '0';
    return input;
  }
  bad("unknown key '" + token + "'");
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Reads exactly `count` digits at `at`; false when they are not all there.
bool readDigits(const std::string& text, size_t& at, size_t count, int& value) {
  value = 0;
  // at is the caller's position and moves past each digit read, so the next call goes on from
  // there.
  for (size_t end = at + count; at < end; ++at) {
    if (at >= text.size() || !isDigit(text[at])) return false;
    value = value * 10 + (text[at] - '0');
  }
  return true;
}

// Moves on only when the sign is there, so a caller can also use it to try for an optional one.
bool readSign(const std::string& text, size_t& at, char sign) {
  if (at >= text.size() || text[at] != sign) return false;
  ++at;
  return true;
}

// "YYYY-MM-DD HH:MM:SS" with an optional ".hh", one or more blanks between date and time.
bool readClock(const std::string& text, LocalTime& t) {
  size_t at = 0;
  if (!readDigits(text, at, 4, t.year) || !readSign(text, at, '-') || !readDigits(text, at, 2, t.month) ||
      !readSign(text, at, '-') || !readDigits(text, at, 2, t.day) || !readSign(text, at, ' '))
    return false;
  while (at < text.size() && text[at] == ' ') ++at;
  if (!readDigits(text, at, 2, t.hour) || !readSign(text, at, ':') || !readDigits(text, at, 2, t.minute) ||
      !readSign(text, at, ':') || !readDigits(text, at, 2, t.second))
    return false;
  t.hundredths = 0;
  // Without a point the hundredths stay 0; a point must be followed by two digits.
  if (readSign(text, at, '.') && !readDigits(text, at, 2, t.hundredths)) return false;
  // Anything left after the time makes the text invalid.
  return at == text.size();
}

LocalTime parseClock(const std::string& text) {
  LocalTime t;
  if (!readClock(text, t)) bad("clock wants YYYY-MM-DD HH:MM:SS.hh, not '" + text + "'");
  static const int DaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes the table. 2000-02-29 passes with 28 + 1 days, while
  // 1900-02-29 does not, as 1900 is not a leap year.
  const bool dayOk = t.month >= 1 && t.month <= 12 && t.day >= 1 &&
                     t.day <= DaysInMonth[t.month - 1] + (t.month == 2 && leapYear(t.year) ? 1 : 0);
  if (t.year < 1 || !dayOk) bad("no such date '" + text + "'");
  // Only upper bounds are needed: readDigits takes no sign, so no field is negative.
  if (t.hour > 23 || t.minute > 59 || t.second > 59) bad("no such time of day '" + text + "'");
  return t;
}

// Builds the message from the bounds: row 26 gives "the row must be a whole number from 1 to 25,
// not '26'".
int parseWhole(const std::string& token, const char* what, int low, int high) {
  int value = 0;
  if (!readWholeNumber(token, value) || value < low || value > high)
    bad(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
        ", not '" + token + "'");
  return value;
}

// Seconds: decimal digits with an optional fraction after a point ("2", "0.25",
// ".5"); no sign, exponent or hexadecimal form.
double parseSeconds(const std::string& token) {
  double whole = 0, fraction = 0, scale = 1;
  size_t wholeDigits = 0, at = 0;
  // Stops after six digits. A seventh stays unread, and the test of at against the size then
  // refuses the token; the nine digits of the fraction are bounded in the same way.
  for (; at < token.size() && isDigit(token[at]) && wholeDigits < 6; ++at, ++wholeDigits)
    whole = whole * 10 + (token[at] - '0');
  bool wellFormed = wholeDigits > 0;
  if (at < token.size() && token[at] == '.') {
    size_t fractionDigits = 0;
    for (++at; at < token.size() && isDigit(token[at]) && fractionDigits < 9; ++at, ++fractionDigits) {
      scale *= 10;
      fraction = fraction * 10 + (token[at] - '0');
    }
    // Digits after the point are enough, so ".5" passes, but "2." does not. For "0.25" fraction is
    // 25 and scale 100.
    wellFormed = fractionDigits > 0;
  }
  const double seconds = whole + fraction / scale;
  if (!wellFormed || at != token.size() || seconds > LongestWaitSeconds)
    bad("wait wants seconds from 0 to 86400, not '" + token + "'");
  return seconds;
}

// A byte no script line holds: a control character other than the tab.
bool isStrayByte(char c) {
  // As an unsigned byte, the parts of a UTF-8 character lie above 0x7F and pass. The carriage
  // return passes too, because getline leaves it on a line that ends in CR LF.
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7F;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// A '#' at the start of a line or after a blank begins a comment.
std::string withoutComment(const std::string& line) {
  // A '#' inside a word stays, so "shot a#1.png" keeps its file name, while "type #x" is left
  // without a text.
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  return line;
}

bool writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing writes out what is still buffered, so the failure check has to come after it.
  out.close();
  return !out.fail();
}

// One segment a line, "start frequency length lane", the lane being music,
// tone or bell; in the order queued, so a tone or bell that sounds over the
// music may start before music logged ahead of it.
std::string soundLogLine(const SoundSegment& s) {
  // Indexed by the value of the lane, so the order must match that enumeration.
  static constexpr const char* LaneNames[] = {"music", "tone", "bell"};
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.4f %g %.4f %s\n", s.startSeconds, s.frequency, s.lengthSeconds,
                LaneNames[static_cast<size_t>(s.lane)]);
  return buffer;
}

// The sound log of a run, kept in an unnamed file while a sound step is still
// to come, so that memory stays flat however long the run.
class SoundSpool {
 public:
  // Without a sound step no file is made and add does nothing. If tmpfile fails, the first sound
  // step reports it, because copy returns false without a file.
  explicit SoundSpool(size_t soundSteps)
      : stepsLeft_(soundSteps), file_(soundSteps > 0 ? std::tmpfile() : nullptr, &std::fclose) {}

  void add(const SoundSegment& segment) {
    if (file_) std::fputs(soundLogLine(segment).c_str(), file_.get());
  }
  // Writes the log so far to `path` for one of the sound steps; false on failure.
  bool copyTo(const std::string& path) {
    // Counts down the sound steps: with two of them the first call copies and keeps the file, the
    // second copies and closes it, and later segments are dropped.
    if (stepsLeft_ > 0 && --stepsLeft_ == 0) {
      const bool copied = copy(path);
      file_.reset();  // no step will want it again
      return copied;
    }
    return copy(path);
  }

 private:
  bool copy(const std::string& path) {
    // Segments may still be in the stream's buffer; a stream must be flushed or repositioned
    // between writing and reading.
    if (!file_ || std::fflush(file_.get()) != 0) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::rewind(file_.get());
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_.get())) > 0;)
      out.write(buffer, static_cast<std::streamsize>(n));
    const bool read = !std::ferror(file_.get());
    // Goes back to the end, so that the next add appends to the log.
    std::fseek(file_.get(), 0, SEEK_END);
    out.close();
    return read && !out.fail();
  }

  size_t stepsLeft_;
  std::unique_ptr<FILE, int (*)(FILE*)> file_;
};

size_t soundSteps(const std::vector<ScriptStep>& steps) {
  size_t count = 0;
  for (const ScriptStep& step : steps) count += step.kind == ScriptStep::Kind::Sound;
  return count;
}

// Runs the steps from the host's rests while the program runs.
class Runner {
 public:
  // Keeps references to the steps and the host, so both must outlive the runner.
  Runner(const std::vector<ScriptStep>& steps, HeadlessHost& host)
      : steps_(steps), host_(host), sound_(soundSteps(steps)) {}

  void onSound(const SoundSegment& segment) { sound_.add(segment); }

  // Steps before the first one that needs the program running: the clock the
  // program starts with.
  void runLeadingClock() {
    while (next_ < steps_.size() && steps_[next_].kind == ScriptStep::Kind::Clock) perform(steps_[next_++]);
  }

  // Performs as many steps as it can at this one rest. Returning lets the program run on to its
  // next rest; next_, started_ and startMs_ carry the place in the script from one rest to the
  // next.
  void onRest(bool waitingForInput) {
    while (next_ < steps_.size()) {
      const ScriptStep& step = steps_[next_];
      if (step.kind == ScriptStep::Kind::Idle) {
        // The rest that ran the step before this one came before it: the
        // program must be seen waiting at a later one.
        if (!started_) {
          begin();
          return;
        }
        // After "key RET" and "idle", the rest that queues the key only begins the idle. It ends
        // at a later rest, once the program has taken the key and waits again.
        if (waitingForInput && !host_.inputPending()) {
          finishStep();
          continue;
        }
        // Measured in virtual time from the rest at which this idle began.
        if (host_.nowMs() - startMs_ >= IdleLimitMs) throw IdleTimedOut{step.line};
        return;
      }
      if (step.kind == ScriptStep::Kind::Wait) {
        if (!started_) begin();
        // A wait of 0.25 begun at 1000 ms ends at the first rest from 1250 ms on; a wait of 0 ends
        // at the rest where it begins.
        if (host_.nowMs() < startMs_ + static_cast<uint64_t>(std::llround(step.seconds * 1000))) return;
        finishStep();
        continue;
      }
      // Moves on first, so that next_ already points past a step that throws.
      ++next_;
      perform(step);
    }
    // Reached at the same rest as the last step, or at the first rest when the script has no
    // steps. The exception leaves the program from inside its call to rest.
    throw ScriptFinished{};
  }

  // After the program has gone, only the steps that record what it left behind
  // still make sense.
  void runRecordingSteps() {
    // Starts at next_, which may still stand on an unfinished idle or wait; that step is passed
    // over like the other input and timing steps.
    while (next_ < steps_.size()) {
      const ScriptStep& step = steps_[next_++];
      using K = ScriptStep::Kind;
      if (step.kind == K::Shot || step.kind == K::Text || step.kind == K::Sound || step.kind == K::Check) perform(step);
    }
  }

 private:
  void begin() {
    started_ = true;
    startMs_ = host_.nowMs();
  }
  // Clearing started_ makes the next idle or wait take its own start time, so two waits of 1
  // second in a row last 2 seconds.
  void finishStep() {
    started_ = false;
    ++next_;
  }

  void perform(const ScriptStep& step) {
    switch (step.kind) {
      case ScriptStep::Kind::Clock: host_.setClock(step.time); break;
      case ScriptStep::Kind::Key:
        // All keys of the step are queued at once; the program takes them one by one through
        // nextInput.
        for (const HostInput& key : step.keys) host_.type(key);
        break;
      case ScriptStep::Kind::Type: host_.typeText(step.text); break;
      case ScriptStep::Kind::Click: host_.click(step.row, step.column); break;
      case ScriptStep::Kind::Shot:
        if (!writeScreenPng(step.text)) throw StepFailed{step.line, "cannot write the picture '" + step.text + "'"};
        break;
      case ScriptStep::Kind::Text:
        if (!writeFile(step.text, textLayerUtf8()))
          throw StepFailed{step.line, "cannot write the text '" + step.text + "'"};
        break;
      case ScriptStep::Kind::Sound:
        if (!sound_.copyTo(step.text)) throw StepFailed{step.line, "cannot write the sound log '" + step.text + "'"};
        break;
      // Runs inside the program's rest, or after the program has ended when it is one of the
      // recording steps. An exception from it is not caught here.
      case ScriptStep::Kind::Check: step.check(); break;
      // onRest deals with these two itself, and the other callers of perform do not pass them.
      case ScriptStep::Kind::Idle:
      case ScriptStep::Kind::Wait: break;
    }
  }

  const std::vector<ScriptStep>& steps_;
  HeadlessHost& host_;
  SoundSpool sound_;
  size_t next_ = 0;
  bool started_ = false;
  uint64_t startMs_ = 0;
};

// Unhooks the runner from the host however the run ends.
struct RestHook {
  HeadlessHost& host;
  ~RestHook() {
    host.onRest = nullptr;
    host.onSound = nullptr;
  }
};

}  // namespace

Script Script::parse(const std::string& text) {
  Script script;
  std::istringstream in(text);
  int number = 0;
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    // Looks at the raw line, so a control character inside a comment is refused as well.
    for (const char c : raw) {
      if (!isStrayByte(c)) continue;
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c));
      throw ScriptError{number, std::string("a control character (") + code + ") in the line"};
    }
    const std::string line = trimmed(withoutComment(raw));
    if (line.empty()) continue;
    const size_t blank = line.find_first_of(" \t");
    const std::string command = line.substr(0, blank);
    // rest keeps its inner blanks, so a typed text or a file name may contain spaces; args holds
    // the same text split into words.
    const std::string rest = blank == std::string::npos ? "" : trimmed(line.substr(blank));
    const std::vector<std::string> args = words(rest);
    try {
      if (command == "clock") {
        script.clock(parseClock(rest));
      } else if (command == "key") {
        script.key(rest);
      } else if (command == "type") {
        if (rest.empty()) bad("type wants a text");
        script.type(rest);
      } else if (command == "click") {
        if (args.size() != 2) bad("click wants a row and a column");
        // The bounds are the 25 rows and 80 columns of the text screen, counted from 1.
        script.click(parseWhole(args[0], "the row", 1, 25), parseWhole(args[1], "the column", 1, 80));
      } else if (command == "idle") {
        if (!args.empty()) bad("idle takes nothing after it");
        script.idle();
      } else if (command == "wait") {
        if (args.size() != 1) bad("wait wants a number of seconds");
        script.wait(parseSeconds(args[0]));
      } else if (command == "shot" || command == "text" || command == "sound") {
        if (rest.empty()) bad(command + " wants a file name");
        if (command == "shot") script.shot(rest);
        if (command == "text") script.text(rest);
        if (command == "sound") script.sound(rest);
      } else {
        bad("unknown command '" + command + "'");
      }
    } catch (ScriptError& error) {
      // The error is caught by reference, so the number set here travels on with the rethrow.
      error.line = number;
      throw;
    }
    // Each branch that gets this far has appended exactly one step, so back() is the step of this
    // line. A new command must keep to that.
    script.steps_.back().line = number;
  }
  return script;
}

Script Script::load(const std::string& path) {
  OutsideFile file(path);
  if (!file.isOpen()) bad("cannot read the script: " + file.problem());
  const std::string tooLarge = "is larger than " + std::to_string(LongestScriptBytes >> 20) + " MB, so it is no script";
  // Refuses a large file before any buffer is made for it.
  if (file.size() > LongestScriptBytes) bad(tooLarge);
  // The size may have grown since: read one byte past the bound to know.
  std::string text(static_cast<size_t>(std::min<uint64_t>(file.size(), LongestScriptBytes)) + 1, '\0');
  // Cuts the buffer to the bytes really read, so that no padding reaches the parser.
  text.resize(file.readAt(text.data(), text.size(), 0));
  if (!file.problem().empty()) bad("cannot read the script: " + file.problem());
  if (text.size() > LongestScriptBytes) bad(tooLarge);
  return parse(text);
}

Script& Script::clock(const LocalTime& time) {
  ScriptStep step;
  step.kind = ScriptStep::Kind::Clock;
  step.time = time;
  steps_.push_back(step);
  return *this;
}

Script& Script::key(const std::string& keys) {
  ScriptStep step;
  step.kind = ScriptStep::Kind::Key;
  for (const std::string& token : words(keys)) step.keys.push_back(parseKey(token));
  // Both this error and one from parseKey come before the step is added, so a bad key list leaves
  // the script as it was.
  if (step.keys.empty()) bad("key wants at least one key");
  steps_.push_back(step);
  return *this;
}

Script& Script::type(const std::string& utf8) {
  ScriptStep step;
  step.kind = ScriptStep::Kind::Type;
  step.text = utf8;
  steps_.push_back(step);
  return *this;
}

// Row and column count from 1. Their ranges are checked in parse, so code that calls this directly
// must keep to them itself.
Script& Script::click(int row, int column) {
  ScriptStep step;
  step.kind = ScriptStep::Kind::Click;
  step.row = row;
  step.column = column;
  steps_.push_back(step);
  return *this;
}

Script& Script::idle() {
  ScriptStep step;
  step.kind = ScriptStep::Kind::Idle;
  steps_.push_back(step);
  return *this;
}

Script& Script::wait(double seconds) {
  ScriptStep step;
  step.kind = ScriptStep::Kind::Wait;
  step.seconds = seconds;
  steps_.push_back(step);
  return *this;
}

Script& Script::shot(const std::string& path) {
  ScriptStep step;
  step.kind = ScriptStep::Kind::Shot;
  step.text = path;
  steps_.push_back(step);
  return *this;
}

Script& Script::text(const std::string& path) {
  ScriptStep step;
  step.kind = ScriptStep::Kind::Text;
  step.text = path;
  steps_.push_back(step);
  return *this;
}

Script& Script::sound(const std::string& path) {
  ScriptStep step;
  step.kind = ScriptStep::Kind::Sound;
  step.text = path;
  steps_.push_back(step);
  return *this;
}

// For scripts built in code; parse has no command that leads here.
Script& Script::check(std::function<void()> check) {
  ScriptStep step;
  step.kind = ScriptStep::Kind::Check;
  step.check = std::move(check);
  steps_.push_back(step);
  return *this;
}

ScriptResult runScript(const Script& script, HeadlessHost& host, const ScriptedProgram& program) {
  ScriptResult result;
  Runner runner(script.steps(), host);
  // Declared after the runner and so destroyed before it: the host's hooks, which refer to the
  // runner, are gone by the time it is.
  RestHook hook{host};
  startMachine(host);
  program.reset();
  // Comes before the program runs, so that the first time it asks for is already the script's.
  runner.runLeadingClock();
  host.onRest = [&runner](bool waitingForInput) { runner.onRest(waitingForInput); };
  host.onSound = [&runner](const SoundSegment& segment) { runner.onSound(segment); };
  try {
    // The inner try ends the run when the steps are done. The outer one also covers the recording
    // steps, which can fail after the program has gone.
    try {
      const ProgramRun run = runToEnd(program.run);
      result.programEnded = !run.failed;
      result.status = run.status;
      result.message = run.message;
    } catch (const ScriptFinished&) {
      // Status stays 0 and programEnded false: the script finished while the program was still
      // running.
      return result;
    }
    // The remaining steps are now driven from here; a rest made by a check must not call the
    // runner again.
    host.onRest = nullptr;
    runner.runRecordingSteps();
  } catch (const IdleTimedOut& timeout) {
    result.status = 3;
    result.message = lineLabel(timeout.line) + "idle: the program did not wait for input within 3600 s";
  } catch (const StepFailed& failure) {
    // Also reached from a recording step, in which case it replaces the status and message the
    // program ended with.
    result.status = 2;
    result.message = lineLabel(failure.line) + failure.reason;
  }
  return result;
}
