// What a pupil's put-back took out of a class folder, kept so that the teacher
// can put it back: every record a tablet's put-back removes, with when and
// from which tablet, in the class folder's hidden history file
// (".velkora-removed"), the newest RemovedRecordsKept of them.
//
// A put-back's records are kept before it is made, as pending, and count
// (listed, restorable) once it is told made: a put-back that fails leaves
// nothing the teacher could put back a second time.
//
// The file's lines: "P <id> <unix time> <device> <file, hex> <record, hex>" for
// a record removed, "A <first id> <count> <outcome>" for the records of one
// put-back (the outcome '-' while it is pending, 'C' made, 'X' not made, one
// byte rewritten in place, so that telling it needs no room on a full disk),
// "U <id> <unix time>" when the teacher restored it, and "I <id>", the last
// number given, where the file was cut to its newest. "R" lines, as "P" but
// counted at once, are the history of the server before this one.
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

// Adds the records to the history of the folder open on `folderFd` as a
// pending put-back, on the disk when this returns; its number (that of its
// first record) for settleRemovedRecords. Throws RuntimeError (in Japanese)
// when it cannot.
uint64_t keepRemovedRecords(int folderFd, const std::string& device, const std::string& file,
                            const std::vector<std::string>& records);

// Tells the put-back's outcome: its records count when `made`, and never
// otherwise. On the disk when this returns; throws RuntimeError when it cannot.
void settleRemovedRecords(int folderFd, uint64_t putBack, bool made);

// The records removed by put-backs made and not yet restored, the newest first.
std::vector<RemovedRecord> removedRecords(int folderFd);

// Appends the record back to its file (the drill's append, under its lock) and
// notes it restored; false, with a message for the teacher, when it cannot.
bool restoreRemovedRecord(int folderFd, uint64_t id, std::string& message);
