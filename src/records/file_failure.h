// A learner's file that could not be read or written (a full disk, a read-only
// folder, no permission). The activity stops, the pupil sees what happened and
// the menu comes back; every record written before stays on the disk.
#pragma once

#include <string>

#include "platform/machine.h"

struct FileFailure {
  std::string message;  // the run time's message, UTF-8
};

// Runs a file step; a run-time error of the file service becomes a FileFailure.
template <typename Step>
void fileStep(Step step) {
  try {
    step();
  } catch (const RuntimeError& error) {
    throw FileFailure{error.what()};
  }
}

// Shows the failure on a cleared screen and waits for Return.
void showFileFailure(const FileFailure& failure);
