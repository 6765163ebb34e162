// The xAPI statement of a test or a re-presentation a launched pupil has
// finished, for the school's learning record store: the pupil's account at
// the portal as actor, ADL's "completed", the activity with the 学習指導要領
// コード of grade-3 subtraction of three-digit numbers as its context's
// category, the score, the problems and wrong digits, how long it took, and
// the systematic errors the teacher's report names for the pupil by then.
#pragma once

#include <string>
#include <vector>

// The course of study's code for 3年 ひき算 (3位数の減法).
inline constexpr const char* CourseOfStudyCode = "https://w3id.org/jp-cos/8250233121100000";

struct FinishedActivity {
  bool test = true;       // a test, else a re-presentation
  std::string issuer;     // the portal, the account's home page
  std::string subject;    // the pupil's sourcedId there
  std::string activity;   // the activity's IRI, e.g. https://school:8443/3a/test
  std::string startedAt;  // local date and time, "YYYY-MM-DD HH:MM:SS"
  std::string endedAt;    //
  std::string score;      // a test's score as the answer log has it; empty for a re-presentation
  int problems = 0;
  int wrongDigits = 0;
  // The errors the report names as the pupil's now, the strongest first: the
  // catalogue's id and its short label in Japanese. None when it names none.
  struct NamedError {
    std::string id;
    std::string label;
  };
  std::vector<NamedError> errors;
};

// A UUID made from the text by SHA-256: the same activity, the same statement id.
std::string statementIdOf(const std::string& seed);
// The statement as JSON.
std::string xapiStatement(const FinishedActivity& finished, const std::string& id);
