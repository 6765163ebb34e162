// Texts inside the program are Shift-JIS (CP932) bytes. The source writes them
// as UTF-8 literals with the suffix _sj, converted through the generated table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

using Text = std::string;  // Shift-JIS bytes

// UTF-8 to CP932. A character that CP932 cannot hold is left out.
Text utf8ToSjis(std::string_view utf8);
// The characters of a UTF-8 text one by one: the code point (U+FFFD for a byte
// that starts no character) and its CP932 bytes, empty when CP932 has none.
struct Utf8Character {
  char32_t codePoint = 0;
  Text sjis;
};
std::vector<Utf8Character> utf8Characters(std::string_view utf8);
// CP932 to UTF-8. A byte that starts no character becomes U+FFFD.
std::string sjisToUtf8(std::string_view sjis);

// True for the first byte of a double-byte character.
bool isSjisLeadByte(unsigned char byte);
// Number of text cells the character starting at `bytes[0]` takes: 1 or 2.
int sjisCellWidth(std::string_view bytes);

inline Text operator""_sj(const char* utf8, std::size_t length) { return utf8ToSjis(std::string_view(utf8, length)); }

}  // namespace machine
