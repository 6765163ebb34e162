/*
 * Adds one dated record to the learner's wrong-answer file through the channel's buffer.
 */
#include "program/records/wrong_answer_file.h"
#include "program/records/channels.h"
#include "program/records/learner.h"

#include <string>

#include "files/wrong_answer_record.h"
#include "machine/clock.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "program/problem/problem.h"
#include "program/records/work_file.h"

using namespace machine;

std::optional<RecordFailure> appendWrongAnswer() {
  return fileStep([] {
    // Runs before the open because it uses and closes the same channel, and may lengthen the file
    // counted below.
    recoverWorkFileIfPossible();
    openChannel(WrongAnswerChannel, wrongAnswerFileName());
    // Rounds down past a partial record: 30 bytes give 2, so record 3 overwrites from byte 28.
    const int32_t records = channelLength(WrongAnswerChannel) / RecordLength;
    recordToBuffer({dateText(), Problem.subtraction()}, channelBuffer(WrongAnswerChannel));
    writeRecord(WrongAnswerChannel, records + 1);
    closeChannel(WrongAnswerChannel);
  });
}
