// The file channels the records use: the wrong-answer file and the
// re-presentation's work file.
#pragma once

constexpr int WrongAnswerChannel = 1;
constexpr int WorkChannel = 2;

// Closes both, so that the next activity can open its files again.
void closeFileChannels();
