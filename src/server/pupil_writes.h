// What a page sends of the drill's writes: each one as what it means (records
// added to a wrong-answer file, lines added to an answer log, the completed
// records of a re-presentation leaving a wrong-answer file), numbered by the
// tablet that made it, so that a write sent twice is applied once.
//
// The body of a sync, bytes:
//   "velkora-sync 1 " device "\n"
//   then for each write: sequence " " kind " " name-length " " data-length "\n" name data
// with the kinds "records", "lines" and "drop", the numbers in decimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/checked_file_name.h"

enum class WriteKind { AppendRecords, AppendLines, DropRecords };

struct PupilWrite {
  uint64_t sequence = 0;  // from 1, one more for each write of the tablet
  WriteKind kind = WriteKind::AppendRecords;
  LearnerFileName file;
  std::string data;  // whole 14-byte records, or whole lines each with its line end
};

struct PupilSync {
  std::string device;  // the tablet's own random id
  std::vector<PupilWrite> writes;
};

// The body read and checked: nullopt when anything in it is not what the
// drill writes (a name it does not form, a record that is not whole, a day no
// calendar has, a problem of more than three digits or below zero, a log line
// the drill does not write (files/answer_log_line.h), the header line,
// numbers out of order or past the body's end).
std::optional<PupilSync> parsePupilSync(std::string_view body);

// Whether the text names a tablet: 16 to 64 letters, digits, '-' or '_'.
bool isDeviceId(std::string_view device);
