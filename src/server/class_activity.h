// What is going on in a class now, for the teacher's first page. The server
// that serves the pupils knows it best and tells it through the source set
// here; without one, the class folder tells what it can.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "server/served_class.h"

struct ClassActivity {
  int pupilsWorking = -1;   // tablets that wrote or read in the last minutes; -1 unknown
  int recordsToday = -1;    // wrong answers written today
  int tabletsWaiting = -1;  // tablets that said they keep records not sent yet
  int filesChangedToday = -1;
};

// The server's counts for a class: fields it does not know stay -1, and the
// class folder fills them in where it can.
using ClassActivitySource = std::function<ClassActivity(const ServedClass&)>;
void setClassActivitySource(ClassActivitySource source);

// The local clock's time of `moment` in strftime's `format`.
std::string localClockText(std::time_t moment, const char* format);
// "YYYY-MM-DD" of the local clock.
std::string localDate(std::time_t moment);

// `today` is "YYYY-MM-DD" of the local clock; `now` the time files are compared with.
ClassActivity classActivity(const ServedClass& served, const std::string& today, std::time_t now);
