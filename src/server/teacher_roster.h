// What a class's teacher sets on the class's pages about the school's portal,
// where the register said nothing or said it wrong: which portal class (the
// launch's context) the class is, and which portal user (the sourcedId, a
// UUID in the Japan profile) a pupil of the class list is; each undone on the
// same page. Only what the teacher set is undone there: the register's own
// entries are mended in the register. A later roster import keeps what the
// teacher set unless the register speaks of it (roster_import.h).
#pragma once

#include <string>

#include "server/served_class.h"

struct RosterChange {
  enum class Outcome {
    Done,
    Malformed,  // not an id of the portal, or no pupil of the class
    Taken,      // another class, or another pupil, has it
    Unwritten,  // the roster could not be written
  };
  Outcome outcome = Outcome::Done;
  std::string message;  // in Japanese: what was done, or why not
};

RosterChange addPortalClass(const ServedClass& served, const std::string& contextId);
RosterChange removePortalClass(const ServedClass& served, const std::string& contextId);
// `learner` is the learner field of a pupil on the class list.
RosterChange linkPupil(const ServedClass& served, const std::string& learner, const std::string& sourcedId);
RosterChange unlinkPupil(const ServedClass& served, const std::string& sourcedId);

// A portal id as typed: blanks around it dropped, full-width letters, digits
// and hyphens made half-width, as a Japanese keyboard may give them.
std::string typedPortalId(const std::string& typed);
