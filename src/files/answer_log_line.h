// The answer log's lines as the drill writes them (the columns are in
// files/answer_log_format.h): the header line, and whether a line is one the
// drill could have written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The header line, without its line end.
const std::string& answerLogHeader();

// The line's fields (without its line end), as the drill separates them: by
// commas, none of its own fields holding one. Views into `line`.
std::vector<std::string_view> answerLogFields(std::string_view line);

// Whether the line (without its line end) is an event line the drill writes:
// every column there, a real date and time, an event it knows with only the
// columns that event fills, each of them as the drill fills it (numbers of
// digits, its own words). No formula, no text of anyone else's.
bool isAnswerLogLine(std::string_view line);

// Whether the text is a date as the drill writes it, in a log line and in a
// wrong-answer record: "YYYY-MM-DD", a day of the calendar.
bool isDrillDate(std::string_view text);
