// What is going on in a class now, for the teacher's first page, as the class
// folder tells it. (Records a tablet keeps while it cannot reach the server
// are known to that tablet alone: its strip shows them.)
#pragma once

#include <ctime>
#include <string>

#include "server/served_class.h"

struct ClassActivity {
  int pupilsWorking = 0;  // pupils whose files changed in the last minutes
  int recordsToday = 0;   // wrong answers written today
  int filesChangedToday = 0;
};

// The local clock's time of `moment` in strftime's `format`.
std::string localClockText(std::time_t moment, const char* format);
// "YYYY-MM-DD" of the local clock.
std::string localDate(std::time_t moment);

// `today` is "YYYY-MM-DD" of the local clock; `now` the time files are compared with.
ClassActivity classActivity(const ServedClass& served, const std::string& today, std::time_t now);
