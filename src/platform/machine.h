// The machine as a whole: its start, its poll points and passes, the end of the
// program and the run-time errors.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/host.h"
#include "platform/sjis.h"

// Puts every service into its state at program start, running on `host`.
void startMachine(Host& host);
Host& machineHost();

// A poll point: takes host input into the keyboard buffer, serves pending key
// and timer events and presents the screen when it changed and a frame is due.
void poll();
// A pass of a spinning loop: a poll point, then one fixed slice given back to
// the host. Calibration and waiting count these, so they cost the same.
void pass();
// A pass while the program only waits for input.
void idlePass();
// Passes until `milliseconds` have gone by on the host's clock.
void delayMs(int milliseconds);
// The host's monotonic clock in seconds.
double nowSeconds();

// Presents the screen now if it changed, without waiting for the frame time.
void presentNow();

// A mouse click on a text cell that the forms layer has not yet taken.
struct CellClick {
  int row = 0;
  int column = 0;
};
bool takeMouseClick(CellClick& click);

// The program has ended (the menu's end command, or the window was closed).
struct ProgramEnd {
  int status = 0;
};
[[noreturn]] void endProgram();

// A run-time error of the old run time: the program stops with its message.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(const std::string& utf8Message) : std::runtime_error(utf8Message) {}
};
[[noreturn]] void runtimeError(const std::string& utf8Message);
// Shows a run-time error's message on the screen and on standard error.
void reportRuntimeError(const RuntimeError& error);

// The run time's messages.
namespace RuntimeMessage {
inline const char* const IllegalArgument = "引数が有効範囲にありません";
inline const char* const BadFileName = "ファイル名が無効です";
inline const char* const FileNotFound = "ファイルが見つかりません";
inline const char* const DiskFull = "ディスクの空き容量が不足です";
inline const char* const BadRecordNumber = "レコード番号が無効です";
inline const char* const WriteProtected = "ディスクが書き込み禁止です";
inline const char* const FileAccess = "ファイルにアクセスできません";
inline const char* const BadFileNumber = "ファイル番号が無効です";
inline const char* const FileAlreadyOpen = "ファイルはすでにオープンされています";
inline const char* const DivisionByZero = "ゼロで除算しました";
}  // namespace RuntimeMessage
