// A class the server serves: its address segment and its class folder.
#pragma once

#include <filesystem>
#include <string>

struct ServedClass {
  std::string id;                // the class's address segment, e.g. "4b" -> /4b/
  std::filesystem::path folder;  // its class folder
  std::filesystem::path data;    // the data folder it is served from, with the other classes
};
