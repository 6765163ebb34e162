// Whole files of a class folder as the server reads and writes them: never
// through a symbolic link, read within a bound, written beside the file and
// put in its place at one stroke, under the lock the drill takes on a
// learner's file, so that an append waiting for it goes to the new file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The file's bytes; none when it is missing, no regular file, unreadable or longer than `limit`.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, size_t limit);
// Puts `content` in the place of the folder's file `name` (made with `mode`
// when new; an existing file's group and mode are kept). On the disk when this
// returns. False with the reason in `error`, the file left as it was.
bool replaceFile(const std::filesystem::path& folder, const std::string& name, const std::string& content, mode_t mode,
                 std::string& error);

// A file to be sent as it is now, whatever its size: its length taken under
// the lock the drill takes (so no write is half in it), its bytes read when
// they are sent, from that same file. `read` gives the bytes from an offset
// into a buffer and returns their count; less than 1 when the file was
// replaced or shortened meanwhile, or cannot be read.
struct FileToSend {
  uint64_t size = 0;
  std::time_t modified = 0;
  std::function<ssize_t(uint64_t offset, char* buffer, size_t length)> read;
};
// None when the file is missing, no regular file (no link is followed) or cannot be opened.
std::optional<FileToSend> fileToSend(const std::filesystem::path& path);
