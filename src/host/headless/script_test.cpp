// The scripted headless run: reading script files, running their steps against
// a stand-in program, the way a run ends, and the velkora command itself.
#include "host/headless/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "host/headless/scratch_directory.h"
#include "machine/clock.h"
#include "machine/events.h"
#include "machine/forms.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "machine/sjis.h"
#include "machine/sound.h"
#include "test_support/velkora_command.h"
#include "version.h"

using namespace machine;

namespace {

// One key name of the script and the HostInput it must parse to. Named keys carry character 0,
// except SPACE, which is the blank character itself; function is 0 for anything but an F key.
struct KeyCase {
  const char* token;
  HostKey key;
  char character;
  bool graph;
  int function;
};

TEST(Script, ReadsEveryKeyName) {
  const KeyCase cases[] = {
      {"7", HostKey::Character, '7', false, 0},
      {"a", HostKey::Character, 'a', false, 0},
      {"Z", HostKey::Character, 'Z', false, 0},
      {"RET", HostKey::Return, 0, false, 0},
      {"ESC", HostKey::Escape, 0, false, 0},
      {"BS", HostKey::Backspace, 0, false, 0},
      {"TAB", HostKey::Tab, 0, false, 0},
      {"SPACE", HostKey::Character, ' ', false, 0},
      {"UP", HostKey::Up, 0, false, 0},
      {"DOWN", HostKey::Down, 0, false, 0},
      {"LEFT", HostKey::Left, 0, false, 0},
      {"RIGHT", HostKey::Right, 0, false, 0},
      {"F1", HostKey::Function, 0, false, 1},
      {"F10", HostKey::Function, 0, false, 10},
      {"GRPH+E", HostKey::Character, 'E', true, 0},
      {"GRPH+3", HostKey::Character, '3', true, 0},
  };
  // The sixteen names go on a single key line, so the parse must give one step whose keys stand in
  // the order written. That order lets the loop below compare by index.
  std::string line = "key";
  for (const KeyCase& c : cases) line += std::string(" ") + c.token;
  const Script script = Script::parse(line + "\n");
  ASSERT_EQ(script.steps().size(), 1u);
  const std::vector<HostInput>& keys = script.steps()[0].keys;
  // A fatal check, because the loop indexes cases by the number of keys parsed and would run past
  // the table if there were more.
  ASSERT_EQ(keys.size(), std::size(cases));
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(cases[i].token);
    EXPECT_EQ(keys[i].kind, HostInput::Kind::Key);
    EXPECT_EQ(keys[i].key, cases[i].key);
    EXPECT_EQ(keys[i].character, cases[i].character);
    EXPECT_EQ(keys[i].graph, cases[i].graph);
    EXPECT_EQ(keys[i].function, cases[i].function);
  }
}

TEST(Script, NumbersAreReadAsWritten) {
  // A fraction may start with the point, a number may have a leading zero, several blanks may
  // separate date and time, and the hundredths may be left out, which reads as 0.
  const Script script = Script::parse(
      "wait 0\nwait 2\nwait .25\nwait 0.125\nwait 86400\nwait 86400.0\nclick 07 80\n"
      "clock 2024-02-29  23:59:59\n");
  const std::vector<ScriptStep>& steps = script.steps();
  ASSERT_EQ(steps.size(), 8u);
  const double seconds[] = {0, 2, 0.25, 0.125, 86400, 86400};
  // The first six steps are the waits, in the order of the table. 86400 and 86400.0 are the same
  // value and both lie on the upper limit, which is still accepted.
  for (size_t i = 0; i < std::size(seconds); ++i) EXPECT_DOUBLE_EQ(steps[i].seconds, seconds[i]) << i;
  EXPECT_EQ(steps[6].row, 7);
  EXPECT_EQ(steps[7].time.second, 59);
  EXPECT_EQ(steps[7].time.hundredths, 0);
  // Half a second over the limit of 86400 is refused rather than cut down to it.
  EXPECT_THROW(Script::parse("wait 86400.5\n"), ScriptError);
}

TEST(Script, ReadsEveryCommandAndSkipsComments) {
  const Script script = Script::parse(
      "# the menu picture\n"
      "\n"
      "clock 2024-02-29 23:59:59.99\n"
      "   idle   # until the menu waits\n"
      "type 名前 and more\n"
      "click 25 80\n"
      "wait 1.5\n"
      "shot menu.png\n"
      "text menu.txt\n"
      "sound menu.sound\n");
  const std::vector<ScriptStep>& steps = script.steps();
  ASSERT_EQ(steps.size(), 8u);
  using K = ScriptStep::Kind;
  EXPECT_EQ(steps[0].kind, K::Clock);
  EXPECT_EQ(steps[0].line, 3);
  EXPECT_EQ(steps[0].time.day, 29);
  EXPECT_EQ(steps[0].time.hundredths, 99);
  EXPECT_EQ(steps[1].kind, K::Idle);
  EXPECT_EQ(steps[1].line, 4);
  // The rest of a type line is one text, kept in UTF-8 with its inner blanks, and not split into
  // words as a key line is.
  EXPECT_EQ(steps[2].text, "名前 and more");
  EXPECT_EQ(steps[3].row, 25);
  EXPECT_EQ(steps[3].column, 80);
  EXPECT_DOUBLE_EQ(steps[4].seconds, 1.5);
  EXPECT_EQ(steps[5].kind, K::Shot);
  EXPECT_EQ(steps[5].text, "menu.png");
  EXPECT_EQ(steps[6].kind, K::Text);
  EXPECT_EQ(steps[7].kind, K::Sound);
  EXPECT_EQ(steps[7].line, 10);
}

TEST(Script, BadLineGivesItsNumberAndReason) {
  // Each entry has to fail by itself, so an entry must break one line without needing its
  // neighbours. The two with a zero byte give their length (11 and 7), because a string built from
  // the bare literal would end at that byte: "wait 1" would then be left, a valid line that the
  // parser accepts.
  const std::string badLines[] = {
      "jump 3",
      "key",
      "key RETURN",
      "key F11",
      "key F0",
      "key GRPH+",
      "click 0 5",
      "click 26 1",
      "click 3",
      "click 3 x",
      "wait -1",
      "wait soon",
      "wait 99999999999",
      "idle now",
      "type",
      "shot",
      "clock 2024-02-30 10:00:00.00",
      "clock 2023-02-29 10:00:00.00",
      "clock 2024-13-01 10:00:00.00",
      "clock 2024-01-01 24:00:00.00",
      "clock yesterday",
      // Numbers are decimal digits and nothing else.
      "wait 0x1p3",
      "wait 1e-400",
      "wait 1e2",
      "wait +1",
      "wait inf",
      "wait nan",
      "wait 1.",
      "wait .",
      "click 1 x1",
      "click +1 1",
      "click 1 0x10",
      "click 01234567890 1",
      "clock 2024-0x-01 10:00:00",
      "clock 2024-01-01 10:00:00.5",
      "clock 2024-01-01 10:00:00.00 extra",
      // A byte cut in by a file that is no text.
      std::string("click 1\0x 1", 11),
      std::string("wait 1\0", 7),
      "key 1\x01",
      "type A\x1b[2J",
      "type A\x7f",
  };
  for (const std::string& bad : badLines) {
    SCOPED_TRACE(bad);
    try {
      // The bad line stands third, after a step and a comment and before another good step. An
      // error line of 3 thus shows that comments are counted and that the number is not that of
      // the last line read.
      Script::parse("idle\n# a comment\n" + bad + "\nidle\n");
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& error) {
      EXPECT_EQ(error.line, 3);
      EXPECT_FALSE(error.reason.empty());
    }
  }
}

// A program of a few lines for the runner: a title, a tune in the background,
// then keys read until GRPH+E ends it.
void standInProgram() {
  printText(utf8ToSjis("Velkora Ver2.0"), End::LineEnd);
  // The tune is what fills the host's sound log; the tests that compare a sound file with the log
  // depend on it.
  playMusic("MBT120L8CDEF");
  for (;;) {
    KeyPress press;
    // Both the GRPH flag and a capital E are needed, so other keys are taken and dropped. The loop
    // has no exit of its own: the program leaves it by endProgram or by an exception from a call
    // or a script's check.
    if (takeKeyPress(press) && press.graph && press.text == Text("E")) endProgram();
    idlePass();
  }
}

ScriptResult runStandIn(const Script& script, HeadlessHost& host) {
  // The reset is empty because standInProgram keeps no variables between runs.
  return runScript(script, host, ScriptedProgram{[] {}, standInProgram});
}

std::string fileText(const std::string& path) {
  // Read as binary so that the bytes come back as written. A file that cannot be opened gives an
  // empty string, so a missing output shows up as a failed search or comparison in the test.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Script, RunsToItsEndAndWritesWhatItWasAskedFor) {
  ScratchDirectory folder;
  HeadlessHost host;
  double before = 0, after = 0;
  // The first idle lets the title and the tune start before anything is measured. The two checks
  // around the wait read the virtual clock while the program is held, so their difference is the
  // length of the wait, within 2 ms.
  const ScriptResult result = runStandIn(Script()
                                             .idle()
                                             .check([&] { before = nowSeconds(); })
                                             .wait(2.5)
                                             .check([&] { after = nowSeconds(); })
                                             .shot("menu.png")
                                             .text("menu.txt")
                                             .sound("menu.sound"),
                                         host);
  EXPECT_EQ(result.status, 0) << result.message;
  // The program is still in its key loop when the script runs out, so this is status 0 by way of
  // the script's end, not the program's.
  EXPECT_FALSE(result.programEnded);
  EXPECT_NEAR(after - before, 2.5, 0.002);
  std::vector<uint32_t> rgba;
  int width = 0, height = 0;
  ASSERT_TRUE(readPng("menu.png", rgba, width, height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 400);
  EXPECT_NE(fileText("menu.txt").find("Velkora Ver2.0"), std::string::npos);
  // One segment a line: start, frequency, length, lane; the log holds the stand-in's tune.
  std::istringstream sound(fileText("menu.sound"));
  size_t lines = 0;
  std::string lane;
  // The loop ends at the first segment it cannot read in full. A malformed line therefore stops
  // the count early, and the comparison with the log's size below fails.
  for (double start, frequency, length; sound >> start >> frequency >> length >> lane; ++lines) {
    EXPECT_GE(start, 0);
    EXPECT_GT(length, 0);
    EXPECT_EQ(lane, "music");
  }
  EXPECT_EQ(lines, host.soundLog().size());
  EXPECT_GT(lines, 0u);
}

TEST(Script, ClockBeforeAnyStepIsTheClockAtStartUp) {
  ScratchDirectory folder;
  HeadlessHost host;
  // The clock step comes before the idle, so the program already starts at 07:08:09. The wait of
  // 61 virtual seconds carries into the minutes and gives 07:09:10.
  const ScriptResult result = runStandIn(Script()
                                             .clock(LocalTime{2024, 5, 6, 7, 8, 9, 0})
                                             .idle()
                                             .check([] {
                                               EXPECT_EQ(dateText(), Text("2024-05-06"));
                                               EXPECT_EQ(timeText(), Text("07:08:09"));
                                             })
                                             .wait(61)
                                             .check([] { EXPECT_EQ(timeText(), Text("07:09:10")); }),
                                         host);
  EXPECT_EQ(result.status, 0) << result.message;
}

TEST(Script, StepsAfterTheEndStillRecord) {
  ScratchDirectory folder;
  HeadlessHost host;
  // GRPH+E ends the program during the second idle, which counts as a normal end and not as an
  // idle that was never met. The key 1 after it is passed over, while the sound step still writes
  // its file.
  const ScriptResult result = runStandIn(Script::parse("idle\nkey GRPH+E\nidle\nkey 1\nsound end.sound\n"), host);
  EXPECT_EQ(result.status, 0) << result.message;
  EXPECT_TRUE(result.programEnded);
  std::istringstream sound(fileText("end.sound"));
  size_t lines = 0;
  for (std::string line; std::getline(sound, line);) ++lines;
  // One line is written for each segment, so equal counts mean that the file written after the end
  // holds the whole log.
  EXPECT_EQ(lines, host.soundLog().size());
}

// A handler that keeps the program busy for ever, never waiting for input.
void spinForEver() {
  for (;;) pass();
}

TEST(Script, IdleThatNeverComesStopsWithStatus3) {
  ScratchDirectory folder;
  HeadlessHost host;
  // The timer is set from a check, once the program is up and waiting. During the wait it fires
  // and spinForEver takes over without returning, so standInProgram never gets back to its key
  // loop and the last idle finds no wait for input.
  const ScriptResult result = runStandIn(Script()
                                             .idle()
                                             .check([] {
                                               onTimer(1, spinForEver);
                                               enableTimer();
                                             })
                                             .wait(2)
                                             .idle(),
                                         host);
  EXPECT_EQ(result.status, 3);
  // The message names the limit, 3600 seconds. They are virtual seconds, and the clock can still
  // be read after the run to show that they went by.
  EXPECT_NE(result.message.find("3600"), std::string::npos);
  EXPECT_GE(nowSeconds(), 3600);
}

TEST(Script, RunTimeErrorStopsWithStatus1AndShowsItsMessage) {
  ScratchDirectory folder;
  HeadlessHost host;
  // An error raised inside a check counts as the program's own. The idle after it is passed over,
  // but the text step still runs and records the screen with the message on it.
  const ScriptResult result =
      runStandIn(Script().idle().check([] { setScreenSetting(5, 16); }).idle().text("error.txt"), host);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.message, RuntimeMessage::IllegalArgument);
  EXPECT_NE(fileText("error.txt").find(RuntimeMessage::IllegalArgument), std::string::npos);
}

// Any other exception out of the program stops the run as a run-time error
// does, instead of ending the process.
// Any other exception stops the run as a run-time error does, with a message of
// the program's own on the screen: never the exception's raw text.
TEST(Script, OtherExceptionStopsWithStatus1AndAMessageOfItsOwn) {
  ScratchDirectory folder;
  // Lambdas without captures convert to plain function pointers, so one table can pair each
  // exception with the message it must turn into.
  const struct {
    void (*fail)();
    const char* message;
  } cases[] = {
      {[] { throw std::length_error("too long"); }, RuntimeMessage::InternalError},
      {[] { throw std::bad_alloc(); }, RuntimeMessage::OutOfMemory},
  };
  for (const auto& c : cases) {
    // A new host for each case, so that neither case works on the host the other one left. The
    // file error.txt is written anew by the second run.
    HeadlessHost host;
    const ScriptResult result = runStandIn(Script().idle().check(c.fail).idle().text("error.txt"), host);
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.programEnded);
    EXPECT_EQ(result.message, c.message);
    const std::string screen = fileText("error.txt");
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    EXPECT_EQ(screen.find("too long"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("bad_alloc"), std::string::npos) << screen;
  }
}

TEST(Script, FileThatCannotBeWrittenStopsWithStatus2) {
  ScratchDirectory folder;
  HeadlessHost host;
  const ScriptResult result = runStandIn(Script::parse("idle\n\nshot no/such/folder/menu.png\nidle\n"), host);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.message.find("line 3"), std::string::npos) << result.message;
}

TEST(VelkoraCommand, AnswersHelpVersionAndUnknownOptions) {
  const CommandRun help = runVelkora("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--headless --script FILE"), std::string::npos);
  // The version of this build, the same for the class server's program beside it.
  const CommandRun version = runVelkora("--version");
  EXPECT_EQ(version.status, 0);
  // The whole output is compared, not searched. The literals join at compile time, so
  // VELKORA_VERSION has to be a string literal.
  EXPECT_EQ(version.output, "velkora " VELKORA_VERSION "\n");
  const CommandRun server = runVelkora("password");  // run by velkora-server
  EXPECT_EQ(server.status, 2);
  EXPECT_NE(server.output.find("velkora-server password"), std::string::npos) << server.output;
  const CommandRun unknown = runVelkora("--fast");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("Usage"), std::string::npos);
}

TEST(VelkoraCommand, RunsAScriptInTheCurrentFolder) {
  ScratchDirectory folder;
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // script before the command reads it.
  std::ofstream("menu.script") << "idle\ntext menu.txt\nkey GRPH+E\nidle\n";
  // The command finds the script and writes menu.txt by relative names, so it works in the scratch
  // folder. The text step stands before GRPH+E and records the screen while the program is still
  // running.
  const CommandRun run = runVelkora("--headless --script menu.script");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(fileText("menu.txt").find("Velkora Ver2.0"), std::string::npos);

  std::ofstream("bad.script") << "idle\nkey RETURN\n";
  const CommandRun bad = runVelkora("--headless --script bad.script");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find("line 2"), std::string::npos) << bad.output;

  const CommandRun missing = runVelkora("--headless --script none.script");
  EXPECT_EQ(missing.status, 2);
}

// What is no script is refused at once, status 2, with the file named: a
// folder, an endless device, a pipe nobody writes to, a link, a file too large
// to be one.
TEST(VelkoraCommand, RefusesWhatIsNoScript) {
  ScratchDirectory folder;
  std::filesystem::create_directory("folder");
  // Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
  // here. The refusal has to come before such an open, or the command would hang and this test
  // with it.
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  std::ofstream("large.script") << "idle\n";
  // 4 << 20 is 4194304 bytes, so the file is one byte over the limit. The added part is filled
  // with zero bytes, yet the expected reason is the size and not a control character.
  std::filesystem::resize_file("large.script", (4 << 20) + 1);
  // The target is a device, but the reason expected is the link: the path itself is judged,
  // without following it.
  std::filesystem::create_symlink("/dev/zero", "link.script");
  // The length of 17 keeps the zero byte and what follows it in the file; without it the text
  // would end after "click 1".
  std::ofstream("nul.script", std::ios::binary) << std::string("idle\nclick 1\0x 1\n", 17);
  struct Case {
    const char* path;
    const char* said;
  };
  const Case cases[] = {
      {"folder", "not a regular file"},     {"/dev/zero", "not a regular file"},
      {"pipe", "not a regular file"},       {"link.script", "a symbolic link"},
      {"large.script", "larger than 4 MB"}, {"nul.script", "line 2: a control character (0x00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const CommandRun run = runVelkora(std::string("--headless --script ") + c.path);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(std::string("velkora: ") + c.path + ": "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
  }
}

// A long run keeps no sound in memory: the sound steps write it from a file of
// their own, each the whole log so far.
TEST(VelkoraCommand, SoundStepsWriteTheLogSoFar) {
  ScratchDirectory folder;
  std::ofstream("tune.script") << "idle\nsound first.sound\nwait 5\nsound second.sound\nkey GRPH+E\nidle\n";
  const CommandRun run = runVelkora("--headless --script tune.script");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string first = fileText("first.sound"), second = fileText("second.sound");
  EXPECT_FALSE(first.empty());
  // The second file must begin with the first, byte for byte, and may go on from there. If it were
  // shorter, substr would return less and the comparison would fail.
  EXPECT_EQ(second.substr(0, first.size()), first);
}

TEST(HeadlessHost, KeepsNoSoundWhenToldSoAndStillHandsItOn) {
  HeadlessHost host;
  size_t handedOn = 0;
  host.onSound = [&](const SoundSegment&) { ++handedOn; };
  host.playSound(SoundSegment{});
  EXPECT_EQ(host.soundLog().size(), 1u);
  // Switching the log off also drops what it already held: the one segment played before is gone
  // at once.
  host.keepSoundLog(false);
  EXPECT_TRUE(host.soundLog().empty());
  host.playSound(SoundSegment{});
  EXPECT_TRUE(host.soundLog().empty());
  // Both segments reach onSound, the one played with the log on and the one played with it off.
  EXPECT_EQ(handedOn, 2u);
}

}  // namespace
