// The teacher's pages of a class, in Japanese: small, self-contained HTML
// that prints, with one small script of their own for sending files.
#pragma once

#include <string>
#include <vector>

#include "server/class_activity.h"
#include "server/class_files.h"

// What every page of a signed-in teacher needs: the class's address prefix
// ("/4b"), its name, and the token the page's forms send back.
struct PageContext {
  std::string prefix;
  std::string classId;
  std::string formToken;
};

std::string signInPage(const std::string& prefix, const std::string& classId, const std::string& message);
// No password yet: what the school's IT person types to set one.
std::string noPasswordPage(const std::string& classId);
std::string waitPage(const std::string& prefix, int seconds);
std::string homePage(const PageContext& context, const ClassActivity& activity, const std::string& pupilsAddress);
std::string filesPage(const PageContext& context, const std::vector<LearnerFile>& files);
std::string classListPage(const PageContext& context, const std::vector<std::string>& names,
                          const std::vector<std::string>& refused, const std::string& message);
std::string qrPage(const PageContext& context, const std::string& pupilsAddress, bool addressIsLocal);
std::string passwordPage(const PageContext& context, const std::string& message);
// With `kept`, a text the teacher typed, shown to be copied.
std::string messagePage(const std::string& prefix, const std::string& title, const std::string& message,
                        const std::string& kept = "");

// The pages' script: sends chosen files as they are, with the form token.
const std::string& teacherScript();
