/*
 * Decodes one character at a time, and both whole-text functions step through their text by the
 * length the decoder returns. Length 0 means malformed: the check stops there, the repair
 * substitutes and goes on.
 */
#include "machine/utf8.h"

namespace machine {

// `at` must be less than text.size(), as the lead byte is read unchecked.
Utf8Sequence utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
  else return {};
  if (at + length > text.size()) return {};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return {};
    // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and what lies past Unicode name no character.
  static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Smallest is indexed by length: E0 9F BF decodes to 0x7FF, below the 0x800 of three bytes, so
  // it is refused.
  if (code < Smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {};
  return {code, length};
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceAt(text, i).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceAt(text, i).length;
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // One byte only, so a good character after a broken lead survives: E3 41 82 becomes U+FFFD,
      // A, U+FFFD.
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace machine
