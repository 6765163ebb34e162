// The class folder the simulated pupils write into: the one given, else a
// fresh one among the temporary files, which the caller removes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

// The folder, made where missing; empty when no temporary one could be made.
inline std::string simulatedClassFolder(const std::string& given, const std::string& prefix) {
  std::string folder = given;
  if (folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return "";
    folder = pattern;
  }
  std::filesystem::create_directories(folder);
  return folder;
}
