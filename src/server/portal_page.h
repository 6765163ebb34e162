// The class's page about the school's portal: which portal class the class
// is and which portal user each pupil of the class list is, each with who set
// it (the register or the teacher); the forms that set and undo the teacher's.
#pragma once

#include <string>
#include <vector>

#include "server/class_list.h"
#include "server/class_roster.h"
#include "server/teacher_pages.h"

std::string portalPage(const PageContext& context, const ClassRoster& roster, const std::vector<RegisterPupil>& list,
                       const std::string& message);
