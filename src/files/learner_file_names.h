// The names of a learner's files, from the 12-byte learner field: "HDATA" (the
// wrong-answer file), "BAIKAI" (the re-presentation's work file) and "HLOG"
// with ".csv" (the answer log), as the program, the teacher's report and the
// class server all name them.
#pragma once

#include "machine/sjis.h"

// ASCII, so the same bytes in Shift-JIS and in UTF-8.
inline constexpr machine::AsciiLiteral WrongAnswerFilePrefix{"HDATA"};
inline constexpr machine::AsciiLiteral WorkFilePrefix{"BAIKAI"};
inline constexpr machine::AsciiLiteral AnswerLogPrefix{"HLOG"};
inline constexpr machine::AsciiLiteral AnswerLogSuffix{".csv"};

// The prefix and the field without its trailing blanks and unset bytes,
// single-byte a to z in upper case (a second byte of a double-byte character is
// left alone: it may fall in that range).
machine::Text formedFileName(machine::AsciiLiteral prefix, const machine::Text& learnerField);
// The formed name as the file service is given it: the old disk's name only when
// that file exists and the full one does not.
machine::Text resolvedFileName(const machine::Text& formed);
machine::Text resolvedFileName(machine::AsciiLiteral prefix, const machine::Text& learnerField);
// A name as the old disks knew it: a dot after the eighth byte (or before a
// double-byte character that would cross it), at most three bytes after it.
machine::Text oldDiskName(const machine::Text& name);
