// What a pupil's put-back took out of a class folder, kept so that the teacher
// can put it back: every record a tablet's put-back removes, with when and
// from which tablet, in the class folder's hidden history file
// (".velkora-removed"), the newest RemovedRecordsKept of them.
//
// The file's lines: "R <id> <unix time> <device> <file, hex> <record, hex>" for
// a record removed, "U <id> <unix time>" when the teacher restored it, and
// "I <id>", the last number given, where the file was cut to its newest.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct RemovedRecord {
  uint64_t id = 0;
  std::time_t removed = 0;
  std::string device;  // the tablet's id
  std::string file;    // the wrong-answer file's name, UTF-8
  std::string record;  // its 14 bytes
};

inline constexpr size_t RemovedRecordsKept = 5000;

// Adds the records to the history of the folder open on `folderFd`, on the
// disk when this returns; throws RuntimeError (in Japanese) when it cannot.
void keepRemovedRecords(int folderFd, const std::string& device, const std::string& file,
                        const std::vector<std::string>& records);

// The records removed and not yet restored, the newest first.
std::vector<RemovedRecord> removedRecords(int folderFd);

// Appends the record back to its file (the drill's append, under its lock) and
// notes it restored; false, with a message for the teacher, when it cannot.
bool restoreRemovedRecord(int folderFd, uint64_t id, std::string& message);
