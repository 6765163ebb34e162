// Inside the machine: the CP932 table, made at build time by tools/make_cp932_table.py.
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {

struct CodePair {
  uint16_t from;
  uint16_t to;
};

// Shift-JIS code (one byte, or lead * 256 + trail) to Unicode, sorted by code.
extern const size_t Cp932DecodeCount;
extern const CodePair Cp932Decode[];
// Unicode to Shift-JIS code, sorted by Unicode.
extern const size_t Cp932EncodeCount;
extern const CodePair Cp932Encode[];

}  // namespace machine
