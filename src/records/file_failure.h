// A learner's file that could not be read or written (a full disk, a read-only
// folder, no permission). The activity stops, the pupil sees what happened and
// the menu comes back; every record written before stays on the disk.
#pragma once

#include <string>

#include "machine/machine.h"

struct FileFailure {
  std::string message;  // the run time's message, UTF-8
};

// Shows on a cleared screen what failed, the run time's reason and what to do,
// and waits for Return.
void showFailure(const machine::Text& what, const std::string& reason, const machine::Text& advice);
void showFileFailure(const FileFailure& failure);
// Closes both file channels, so that the next activity can open its files again.
void closeFileChannels();

// Runs a file step. When the file service fails, the channels are closed, the
// failure is shown and false is returned; the caller then leaves its activity.
template <typename Step>
bool fileStep(Step step) {
  try {
    step();
    return true;
  } catch (const machine::RuntimeError& error) {
    closeFileChannels();
    showFileFailure(FileFailure{error.what()});
    return false;
  }
}
