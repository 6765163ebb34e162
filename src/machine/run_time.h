// The bottom of the machine: what every service needs. The host it runs on,
// its clock, the poll point and the pass of spinning loops, the end of the
// program and the run-time errors with their messages. It includes no other
// unit of the machine; the machine's top unit (machine.h) installs the routine
// that serves poll points when it starts the machine.
#pragma once

#include <stdexcept>
#include <string>

#include "machine/host.h"

namespace machine {

// What the machine's top unit does at a poll point, and before the program
// rests waiting for input: it shows a frame the frame rate held back and says
// whether only input can bring anything new (no input waits, no timer runs).
struct PollPointService {
  void (*serve)() = nullptr;
  bool (*readyToWait)() = nullptr;
};

// Binds the run time to `host` with the machine's poll point; startMachine calls it.
void startRunTime(Host& host, PollPointService pollPoint);
Host& machineHost();

// A poll point: takes host input into the keyboard buffer, serves pending key
// and timer events and presents the screen when it changed and a frame is due.
void poll();
// A pass of a spinning loop: a poll point, then one fixed slice given back to
// the host. Calibration and waiting count these, so they cost the same.
void pass();
// A pass while the program only waits for input: the host may sleep until
// the next input.
void idlePass();
// Passes until `milliseconds` have gone by on the host's clock.
void delayMs(int milliseconds);
// The host's monotonic clock in seconds.
double nowSeconds();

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

// The run time's messages.
namespace RuntimeMessage {
inline const char* const IllegalArgument = "引数が有効範囲にありません";
inline const char* const BadFileName = "ファイル名が無効です";
inline const char* const FileNotFound = "ファイルが見つかりません";
inline const char* const DiskFull = "ディスクの空き容量が不足です";
inline const char* const BadRecordNumber = "レコード番号が無効です";
inline const char* const WriteProtected = "ディスクが書き込み禁止です";
inline const char* const FileAccess = "ファイルにアクセスできません";
// Another copy of the program (on another PC of a shared class folder) or
// another program kept the file locked past the wait.
inline const char* const FileInUse = "ほかのパソコンかプログラムが使っています。少し待ってもう一度ためしてください";
inline const char* const BadFileNumber = "ファイル番号が無効です";
inline const char* const FileAlreadyOpen = "ファイルはすでにオープンされています";
inline const char* const DivisionByZero = "ゼロで除算しました";
inline const char* const OutOfMemory = "メモリが不足しています";
inline const char* const InternalError = "プログラムの内部でエラーが起きました";
}  // namespace RuntimeMessage

}  // namespace machine
