// Inside the machine: the CP932 table, made at build time by tools/make_cp932_table.py
// and stored small (the browser page downloads it); cp932Table() unpacks it once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace machine {

struct CodePair {
  uint16_t from;
  uint16_t to;
};

struct CodeRun {
  uint16_t first;
  uint16_t count;
};

// The Shift-JIS codes (one byte, or lead * 256 + trail) that decode, as runs of
// consecutive codes, and their characters in code order, high and low bytes apart.
extern const size_t Cp932DecodedRunCount;
extern const CodeRun Cp932DecodedRuns[];
extern const size_t Cp932DecodeCount;
extern const uint8_t Cp932DecodedHighBytes[];
extern const uint8_t Cp932DecodedLowBytes[];
// Encoding takes the lowest code that decodes to a character, except for these
// (Unicode to Shift-JIS, sorted by Unicode).
extern const size_t Cp932EncodeChoicesCount;
extern const CodePair Cp932EncodeChoices[];

struct Cp932Table {
  std::vector<CodePair> decode;  // Shift-JIS code to Unicode, sorted by code
  std::vector<CodePair> encode;  // Unicode to Shift-JIS code, sorted by Unicode
};

const Cp932Table& cp932Table();

}  // namespace machine
