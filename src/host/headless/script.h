// A scripted run of a program on the headless host, from start-up, on virtual
// time, in the current directory. The host knows no program: the caller hands
// it the program's entry (main for --script FILE, the test support for the
// scenario tests).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"

struct ScriptStep {
  enum class Kind { Clock, Key, Type, Click, Idle, Wait, Shot, Text, Sound, Check };
  Kind kind = Kind::Idle;
  int line = 0;                          // line of the script file, 0 when built in code
  machine::LocalTime time;               // Clock
  std::vector<machine::HostInput> keys;  // Key
  std::string text;                      // Type: the text; Shot, Text, Sound: the file
  int row = 0, column = 0;               // Click
  double seconds = 0;                    // Wait
  std::function<void()> check;           // Check: runs with the program held at this point
};

class Script {
 public:
  // Parses a script file's text; a bad line throws ScriptError.
  static Script parse(const std::string& text);
  // Reads a script file and parses it. Only a regular file of at most 4 MB, not
  // reached through a link, is read: anything else (a folder, a device, a pipe) throws ScriptError with
  // line 0, before anything could wait on it.
  static Script load(const std::string& path);

  Script& clock(const machine::LocalTime& time);
  // Keys as the script writes them, separated by blanks: a digit or letter,
  // RET, ESC, BS, TAB, SPACE, UP, DOWN, LEFT, RIGHT, F1 to F10, GRPH+x.
  Script& key(const std::string& keys);
  Script& type(const std::string& utf8);
  Script& click(int row, int column);
  // Runs the program until it waits for input with nothing left in the buffer.
  Script& idle();
  Script& wait(double seconds);
  Script& shot(const std::string& path);
  Script& text(const std::string& path);
  Script& sound(const std::string& path);
  Script& check(std::function<void()> check);

  const std::vector<ScriptStep>& steps() const { return steps_; }

 private:
  std::vector<ScriptStep> steps_;
};

struct ScriptError {
  int line = 0;  // 0: the file as a whole
  std::string reason;
};

struct ScriptResult {
  // 0: the script ran to its end or the program ended; 1: a run-time error;
  // 2: a bad script line; 3: an idle that met no wait for input.
  int status = 0;
  std::string message;  // the run-time error's message, or what went wrong
  bool programEnded = false;
};

// The program a script drives: `reset` puts its variables into their state at
// program start, `run` runs it until it ends (or throws ProgramEnd).
struct ScriptedProgram {
  std::function<void()> reset;
  std::function<void()> run;
};

// Starts the machine and the program on `host` and runs the script against it.
// Clock steps at the head of the script set the clock the program starts with.
// When the program ends (or stops on a run-time error) before the script does,
// the shot, text, sound and check steps left still run, so that a script can
// record what the program left behind; the rest are passed over.
ScriptResult runScript(const Script& script, HeadlessHost& host, const ScriptedProgram& program);
