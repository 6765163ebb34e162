// The teacher's pages of a class, in Japanese: small, self-contained HTML
// that prints, with one small script of their own for sending files.
#pragma once

#include <string>
#include <vector>

#include "server/class_activity.h"
#include "server/class_files.h"
#include "server/class_list.h"

// The largest file the files page puts into the class: a pupil's answer log of some years.
constexpr size_t UploadLimit = size_t{8} << 20;

// What every page of a signed-in teacher needs: the class's address prefix
// ("/4b", "/4%E5%B9%B42%E7%B5%84"), its name as the school wrote it ("4年2組"),
// and the token the page's forms send back.
struct PageContext {
  std::string prefix;
  std::string className;
  std::string formToken;
};

// The menu every signed-in page has, `current` the page's path below /teacher/.
std::string teacherMenu(const PageContext& context, const std::string& current);

std::string signInPage(const std::string& prefix, const std::string& className, const std::string& message);
// No password yet: what the school's IT person types to set one.
std::string noPasswordPage(const std::string& className);
std::string waitPage(const std::string& prefix, int seconds);
std::string homePage(const PageContext& context, const ClassActivity& activity, const std::string& pupilsAddress);
// The report as `velkora report` writes it, with the menu, a print button, following the class.
std::string reportPage(const PageContext& context, std::string report);
// `more`: further sections of the page, below the files and their upload.
std::string filesPage(const PageContext& context, const std::vector<LearnerFile>& files, const std::string& more = "");
// `typed`: what the teacher typed, shown again as it was when it could not be read.
std::string classListPage(const PageContext& context, const CheckedPupils& list, const std::string& message,
                          const std::string& typed = "");
std::string qrPage(const PageContext& context, const std::string& pupilsAddress, bool addressIsLocal);
std::string passwordPage(const PageContext& context, const std::string& message);
// A page of a signed-in teacher: the menu (`current` its path below /teacher/), the title, the body.
std::string teacherPage(const PageContext& context, const std::string& current, const std::string& title,
                        const std::string& body);
// The hidden field of the session's token, for a form of the pages.
std::string formTokenField(const PageContext& context);
// A message under the class's menu, for a signed-in teacher.
std::string menuMessagePage(const PageContext& context, const std::string& title, const std::string& message);
// With `kept`, a text the teacher typed, shown to be copied.
std::string messagePage(const std::string& prefix, const std::string& title, const std::string& message,
                        const std::string& kept = "");

// The pages' script: sends chosen files as they are, with the form token.
const std::string& teacherScript();
