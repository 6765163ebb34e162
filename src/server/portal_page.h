// The class's page about the school's portal: which portal class the class
// is and which portal user each pupil of the class list is, each with who set
// it (the register or the teacher); the forms that set and undo the
// teacher's; and the upload of the register's OneRoster ZIP for this class.
#pragma once

#include <string>
#include <vector>

#include "server/class_list.h"
#include "server/class_roster.h"
#include "server/teacher_pages.h"

// The largest register ZIP the page takes: a school's, many times over.
constexpr size_t RosterZipLimit = size_t{8} << 20;

std::string portalPage(const PageContext& context, const ClassRoster& roster, const std::vector<RegisterPupil>& list,
                       const std::string& message);
