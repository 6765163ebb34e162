// Random-access record files on numbered channels, as the old run time had them.
// A failure is a run-time error with the run time's Japanese message.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/sjis.h"

constexpr int RecordLength = 14;
using RecordBuffer = std::array<unsigned char, RecordLength>;

// Opens a file of the current directory (its name in Shift-JIS, given to the
// host in UTF-8) on channel 1 or 2, for reading and writing; a missing file is
// created empty. The file is locked until the channel is closed.
void openChannel(int channel, const Text& name);
// Length of the open file in bytes.
int32_t channelLength(int channel);
// Reads record k (from 1) into the channel's buffer; what lies past the end
// of the file reads as zeros.
void readRecord(int channel, int32_t record);
// Writes the channel's buffer as record k; the file grows when k is past its end.
// The record is on the disk when this returns.
void writeRecord(int channel, int32_t record);
RecordBuffer& channelBuffer(int channel);
void closeChannel(int channel);
// Whether a file of that name exists in the current directory.
bool fileExists(const Text& name);
void deleteFile(const Text& name);

// Appends `line` and a line end to a file of the current directory (a missing
// one is created, with `firstLine` before the line), under the same lock as a
// channel's file. A last line without its line end, left by a crash, is
// covered, and a file holding no whole line starts again with `firstLine`.
// The line is on the disk when this returns.
void appendLine(const Text& name, const std::string& line, const std::string& firstLine);

// For tests: how many flushes to the disk have gone through since the machine
// started, of a file written (on a channel or by a line) and of its folder.
struct DiskFlushes {
  int files = 0;
  int folders = 0;
};
DiskFlushes diskFlushes();
