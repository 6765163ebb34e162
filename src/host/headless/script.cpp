#include "host/headless/script.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/machine.h"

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

constexpr uint64_t IdleLimitMs = 3600 * 1000;
constexpr double LongestWaitSeconds = 86400;

std::string lineLabel(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : ""; }

[[noreturn]] void bad(const std::string& reason) { throw ScriptError{0, reason}; }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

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
  if (token.size() == 1 && printable(token[0])) return keyInput(HostKey::Character, token[0]);
  const std::string name = upper(token);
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
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    const int n = std::atoi(name.c_str() + 1);
    const bool digitsOnly = name.size() == 2 || std::isdigit(static_cast<unsigned char>(name[2]));
    if (digitsOnly && n >= 1 && n <= 10 && name[1] != '0') {
      HostInput input = keyInput(HostKey::Function);
      input.function = n;
      return input;
    }
  }
  bad("unknown key '" + token + "'");
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

LocalTime parseClock(const std::string& text) {
  static const std::regex Pattern(R"((\d{4})-(\d{2})-(\d{2}) +(\d{2}):(\d{2}):(\d{2})(?:\.(\d{2}))?)");
  std::smatch m;
  if (!std::regex_match(text, m, Pattern)) bad("clock wants YYYY-MM-DD HH:MM:SS.hh, not '" + text + "'");
  LocalTime t;
  t.year = std::stoi(m[1]);
  t.month = std::stoi(m[2]);
  t.day = std::stoi(m[3]);
  t.hour = std::stoi(m[4]);
  t.minute = std::stoi(m[5]);
  t.second = std::stoi(m[6]);
  t.hundredths = m[7].matched ? std::stoi(m[7]) : 0;
  static const int DaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool dayOk = t.month >= 1 && t.month <= 12 && t.day >= 1 &&
                     t.day <= DaysInMonth[t.month - 1] + (t.month == 2 && leapYear(t.year) ? 1 : 0);
  if (t.year < 1 || !dayOk) bad("no such date '" + text + "'");
  if (t.hour > 23 || t.minute > 59 || t.second > 59) bad("no such time of day '" + text + "'");
  return t;
}

int parseWhole(const std::string& token, const char* what, int low, int high) {
  char* end = nullptr;
  const long value = std::strtol(token.c_str(), &end, 10);
  if (token.empty() || *end != '\0' || value < low || value > high)
    bad(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
        ", not '" + token + "'");
  return static_cast<int>(value);
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A '#' at the start of a line or after a blank begins a comment.
std::string withoutComment(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  return line;
}

bool writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  return !out.fail();
}

// One segment a line, "start frequency length lane", the lane being music,
// tone or bell; in the order queued, so a tone or bell that sounds over the
// music may start before music logged ahead of it.
std::string soundLogText(const std::vector<SoundSegment>& log) {
  static constexpr const char* LaneNames[] = {"music", "tone", "bell"};
  std::string text;
  char buffer[96];
  for (const SoundSegment& s : log) {
    std::snprintf(buffer, sizeof buffer, "%.4f %g %.4f %s\n", s.startSeconds, s.frequency, s.lengthSeconds,
                  LaneNames[static_cast<size_t>(s.lane)]);
    text += buffer;
  }
  return text;
}

// Runs the steps from the host's rests while the program runs.
class Runner {
 public:
  Runner(const std::vector<ScriptStep>& steps, HeadlessHost& host) : steps_(steps), host_(host) {}

  // Steps before the first one that needs the program running: the clock the
  // program starts with.
  void runLeadingClock() {
    while (next_ < steps_.size() && steps_[next_].kind == ScriptStep::Kind::Clock) perform(steps_[next_++]);
  }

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
        if (waitingForInput && !host_.inputPending()) {
          finishStep();
          continue;
        }
        if (host_.nowMs() - startMs_ >= IdleLimitMs) throw IdleTimedOut{step.line};
        return;
      }
      if (step.kind == ScriptStep::Kind::Wait) {
        if (!started_) begin();
        if (host_.nowMs() < startMs_ + static_cast<uint64_t>(std::llround(step.seconds * 1000))) return;
        finishStep();
        continue;
      }
      ++next_;
      perform(step);
    }
    throw ScriptFinished{};
  }

  // After the program has gone, only the steps that record what it left behind
  // still make sense.
  void runRecordingSteps() {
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
  void finishStep() {
    started_ = false;
    ++next_;
  }

  void perform(const ScriptStep& step) {
    switch (step.kind) {
      case ScriptStep::Kind::Clock: host_.setClock(step.time); break;
      case ScriptStep::Kind::Key:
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
        if (!writeFile(step.text, soundLogText(host_.soundLog())))
          throw StepFailed{step.line, "cannot write the sound log '" + step.text + "'"};
        break;
      case ScriptStep::Kind::Check: step.check(); break;
      case ScriptStep::Kind::Idle:
      case ScriptStep::Kind::Wait: break;
    }
  }

  const std::vector<ScriptStep>& steps_;
  HeadlessHost& host_;
  size_t next_ = 0;
  bool started_ = false;
  uint64_t startMs_ = 0;
};

// Unhooks the runner from the host however the run ends.
struct RestHook {
  HeadlessHost& host;
  ~RestHook() { host.onRest = nullptr; }
};

}  // namespace

Script Script::parse(const std::string& text) {
  Script script;
  std::istringstream in(text);
  int number = 0;
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    const std::string line = trimmed(withoutComment(raw));
    if (line.empty()) continue;
    const size_t blank = line.find_first_of(" \t");
    const std::string command = line.substr(0, blank);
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
        script.click(parseWhole(args[0], "the row", 1, 25), parseWhole(args[1], "the column", 1, 80));
      } else if (command == "idle") {
        if (!args.empty()) bad("idle takes nothing after it");
        script.idle();
      } else if (command == "wait") {
        if (args.size() != 1) bad("wait wants a number of seconds");
        char* end = nullptr;
        const double seconds = std::strtod(args[0].c_str(), &end);
        if (*end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > LongestWaitSeconds)
          bad("wait wants seconds from 0 to 86400, not '" + args[0] + "'");
        script.wait(seconds);
      } else if (command == "shot" || command == "text" || command == "sound") {
        if (rest.empty()) bad(command + " wants a file name");
        if (command == "shot") script.shot(rest);
        if (command == "text") script.text(rest);
        if (command == "sound") script.sound(rest);
      } else {
        bad("unknown command '" + command + "'");
      }
    } catch (ScriptError& error) {
      error.line = number;
      throw;
    }
    script.steps_.back().line = number;
  }
  return script;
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
  RestHook hook{host};
  startMachine(host);
  program.reset();
  runner.runLeadingClock();
  host.onRest = [&runner](bool waitingForInput) { runner.onRest(waitingForInput); };
  try {
    try {
      program.run();
      result.programEnded = true;
    } catch (const ScriptFinished&) {
      return result;
    } catch (const ProgramEnd& end) {
      result.status = end.status;
      result.programEnded = true;
    } catch (const RuntimeError& error) {
      result.status = 1;
      result.message = error.what();
      reportRuntimeError(error);
    }
    host.onRest = nullptr;
    runner.runRecordingSteps();
  } catch (const IdleTimedOut& timeout) {
    result.status = 3;
    result.message = lineLabel(timeout.line) + "idle: the program did not wait for input within 3600 s";
  } catch (const StepFailed& failure) {
    result.status = 2;
    result.message = lineLabel(failure.line) + failure.reason;
  }
  return result;
}
