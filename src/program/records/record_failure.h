// What the records hand up when a learner's file cannot be read or written (a
// full disk, a read-only folder, no permission, a link in its place): which
// file and the run time's reason. By then the records have closed their
// channels, and every record written before stays on the disk; the caller
// shows the failure (screens/file_failure.h).
#pragma once

#include <optional>
#include <string>

#include "machine/run_time.h"
#include "program/records/channels.h"

struct RecordFailure {
  enum class File {
    WrongAnswers,  // the wrong-answer file or the re-presentation's work file: the activity ends
    AnswerLog      // the answer log: the activity goes on without it
  };
  File file = File::WrongAnswers;
  std::string reason;  // UTF-8
};

// Runs a step over the wrong-answer file and the work file. When the file
// service fails, the channels are closed, so that the next activity can open
// the files again, and the failure is handed back.
template <typename Step>
[[nodiscard]] std::optional<RecordFailure> fileStep(Step step) {
  try {
    step();
    return std::nullopt;
  } catch (const machine::RuntimeError& error) {
    closeFileChannels();
    return RecordFailure{RecordFailure::File::WrongAnswers, error.what()};
  }
}
