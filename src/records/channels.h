// The file channels the records use: the wrong-answer file and the
// re-presentation's work file.
#pragma once

constexpr int WrongAnswerChannel = 1;
constexpr int WorkChannel = 2;
