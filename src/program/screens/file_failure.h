// The screens of a learner's file that could not be read or written (a full
// disk, a read-only folder, no permission): the activity stops, the pupil sees
// what happened and the menu comes back; every record written before stays on
// the disk. The records hand the failure up; the drill and the shell show it.
#pragma once

#include <string>

#include "machine/machine.h"
#include "program/records/answer_log.h"
#include "program/records/channels.h"

struct FileFailure {
  std::string message;  // the run time's message, UTF-8
};

// Shows on a cleared screen what failed, the run time's reason and what to do,
// and waits for Return.
void showFailure(const machine::Text& what, const std::string& reason, const machine::Text& advice);
void showFileFailure(const FileFailure& failure);
// The answer log's start could not be written: the activity goes on without it.
void showAnswerLogFailure(const AnswerLogFailure& failure);

// Runs a step of the learner's files. When the file service fails, the
// channels are closed, the failure is shown and false is returned; the caller
// then leaves its activity.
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
