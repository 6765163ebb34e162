// UTF-8 as everything that reads it here reads it: the hosts' typed text, the
// files people write, the class server's requests and the teacher's report.
// A well-formed character is whole, in its shortest form, no surrogate and no
// more than U+10FFFF; anything else starts no character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace machine {

// The character starting at byte `at` of the text: its code point and its
// length in bytes; length 0 when no well-formed character starts there.
struct Utf8Sequence {
  char32_t codePoint = 0;
  std::size_t length = 0;
};
Utf8Sequence utf8SequenceAt(std::string_view text, std::size_t at);

// Whether the whole text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// The text with each byte that starts no character made U+FFFD, so that a name
// or date from a file can never break a page.
std::string validUtf8(std::string_view text);

}  // namespace machine
