// For the class server's tests: a wrong-answer record's bytes, and the body of
// a sync as a page sends it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The 14 bytes: the ten-character date, then the minuend and the subtrahend, 16-bit little-endian.
inline std::string wrongAnswerRecord(const std::string& date, int minuend, int subtrahend) {
  std::string bytes = date;
  for (const int number : {minuend, subtrahend}) {
    bytes += static_cast<char>(number & 0xFF);
    bytes += static_cast<char>(number >> 8);
  }
  return bytes;
}

struct SyncWrite {
  uint64_t sequence;
  std::string kind;  // "records", "lines" or "drop"
  std::string name;
  std::string data;
};

inline std::string syncBody(const std::string& device, const std::vector<SyncWrite>& writes) {
  std::string body = "velkora-sync 1 " + device + "\n";
  for (const SyncWrite& write : writes)
    body += std::to_string(write.sequence) + " " + write.kind + " " + std::to_string(write.name.size()) + " " +
            std::to_string(write.data.size()) + "\n" + write.name + write.data;
  return body;
}
