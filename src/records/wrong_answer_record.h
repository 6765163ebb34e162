// The 14 bytes of a wrong-answer record: a ten-character date, then the
// minuend and the subtrahend as 16-bit little-endian integers.
#pragma once

#include "platform/files.h"
#include "records/wrong_answer_file.h"

WrongAnswerRecord recordFromBuffer(const RecordBuffer& buffer);
void recordToBuffer(const WrongAnswerRecord& record, RecordBuffer& buffer);
