#include <algorithm>

#include "machine/cp932_table_inside.h"

namespace machine {

namespace {

Cp932Table unpack() {
  Cp932Table table;
  table.decode.reserve(Cp932DecodeCount);
  for (size_t run = 0; run < Cp932DecodedRunCount; ++run) {
    for (uint16_t k = 0; k < Cp932DecodedRuns[run].count; ++k) {
      const size_t i = table.decode.size();
      table.decode.push_back({static_cast<uint16_t>(Cp932DecodedRuns[run].first + k),
                              static_cast<uint16_t>(Cp932DecodedHighBytes[i] << 8 | Cp932DecodedLowBytes[i])});
    }
  }
  // Each character from the lowest code that decodes to it: a stable sort keeps
  // the codes of one character in code order, and unique keeps the first.
  for (const CodePair& pair : table.decode) table.encode.push_back({pair.to, pair.from});
  const auto byCharacter = [](const CodePair& a, const CodePair& b) { return a.from < b.from; };
  std::stable_sort(table.encode.begin(), table.encode.end(), byCharacter);
  const auto sameCharacter = [](const CodePair& a, const CodePair& b) { return a.from == b.from; };
  table.encode.erase(std::unique(table.encode.begin(), table.encode.end(), sameCharacter), table.encode.end());
  for (size_t i = 0; i < Cp932EncodeChoicesCount; ++i) {
    const CodePair& choice = Cp932EncodeChoices[i];
    const auto at = std::lower_bound(table.encode.begin(), table.encode.end(), choice, byCharacter);
    if (at != table.encode.end() && at->from == choice.from) *at = choice;
    else table.encode.insert(at, choice);
  }
  return table;
}

}  // namespace

const Cp932Table& cp932Table() {
  static const Cp932Table table = unpack();
  return table;
}

}  // namespace machine
