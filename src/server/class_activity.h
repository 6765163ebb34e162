// What is going on in a class now, for the teacher's first page, as the class
// folder tells it: who works, where in the test each pupil is, who has stopped
// and who is struggling. (Records a tablet keeps while it cannot reach the
// server are known to that tablet alone: its strip shows them.)
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "server/class_list.h"
#include "server/served_class.h"

// A pupil whose log was written this recently, in a test or re-presentation not ended, works now.
constexpr std::time_t WorkingSeconds = 5 * 60;

struct PupilActivity {
  enum class State {
    Working,   // in a test or re-presentation, the log written in the last minutes
    Stopped,   // one begun today and not ended, nothing written for longer
    Finished,  // today's last one ended
  };
  std::string learner;  // the learner field of the files
  std::string name;     // as the class list has it, else the learner field
  State state = State::Finished;
  bool test = true;       // a diagnostic test, else a re-presentation
  int problem = 0;        // the problems shown in it so far
  int wrongProblems = 0;  // of those, answered wrong at the first keys
  int score = -1;         // an ended test's
  std::time_t lastWritten = 0;
  bool struggling = false;  // wrong in most of the problems so far
};

struct ClassActivity {
  std::vector<PupilActivity> pupils;  // who wrote to a log today, in the class list's order, then by name
  int recordsToday = 0;               // wrong answers written today
  int filesChangedToday = 0;
  int working() const;
};

// The local clock's time of `moment` in strftime's `format`.
std::string localClockText(std::time_t moment, const char* format);
// "YYYY-MM-DD" of the local clock.
std::string localDate(std::time_t moment);

// `today` is "YYYY-MM-DD" of the local clock; `now` the time files are compared with.
ClassActivity classActivity(const ServedClass& served, const std::string& today, std::time_t now);
