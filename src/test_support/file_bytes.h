// For tests that look at what was written: a file's bytes as they stand.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The whole file, empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}
