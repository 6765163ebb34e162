// The learner's wrong-answer file and the re-presentation's work file: 14-byte
// records of a date and a problem.
#pragma once

#include <cstdint>

#include "platform/sjis.h"

constexpr int WrongAnswerChannel = 1;
constexpr int WorkChannel = 2;

struct WrongAnswerRecord {
  Text date;  // ten characters, "YYYY-MM-DD"
  int16_t minuend = 0;
  int16_t subtrahend = 0;
};

// "HDATA" and "BAIKAI" with the learner field, as the file service is given them.
Text wrongAnswerFileName();
Text workFileName();

// Appends the current problem with today's date to the learner's wrong-answer file.
void appendWrongAnswer();
