// The teacher's side of the records pupils' put-backs removed (removed_records.h):
// a section of the files page that lists them, newest first, each with a
// button that puts it back; and what that button does.
#pragma once

#include <filesystem>
#include <string>

// The section's HTML for the class at `prefix` ("/4b"), its forms with `formToken`.
std::string removedRecordsSection(const std::filesystem::path& folder, const std::string& prefix,
                                  const std::string& formToken);

// POST /teacher/removed, the form field "id": puts that record back into its
// file. The teacher's message, in Japanese; `restored` says whether it was.
std::string restoreRemoved(const std::filesystem::path& folder, const std::string& id, bool& restored);
