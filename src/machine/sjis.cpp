/*
 * Converts text between UTF-8 and CP932 by looking up characters in the two tables of
 * cp932Table(), one for each direction. Each conversion walks its input from the front and moves
 * on by at least one byte per step, so malformed input cannot stall it. What has no counterpart is
 * dropped on the way to CP932 but leaves a U+FFFD on the way to UTF-8.
 */
#include "machine/sjis.h"

#include <algorithm>

#include "machine/cp932_table_inside.h"
#include "machine/utf8.h"

namespace machine {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The table entry for `from`, or nullptr.
const CodePair* lookUp(const std::vector<CodePair>& table, uint32_t from) {
  if (from > 0xFFFF) return nullptr;
  // The binary search needs the table in ascending order of `from`; it stops at the first entry
  // not below the key, so a gap shows only in the comparison that follows.
  const auto found = std::lower_bound(table.begin(), table.end(), from,
                                      [](const CodePair& pair, uint32_t value) { return pair.from < value; });
  return found != table.end() && found->from == from ? &*found : nullptr;
}

bool isTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

// Decodes one UTF-8 sequence at `i`; false for a malformed one (then `i` skips one byte).
bool nextCodePoint(std::string_view utf8, size_t& i, char32_t& codePoint) {
  const Utf8Sequence sequence = utf8SequenceAt(utf8, i);
  if (sequence.length == 0) {
    ++i;
    return false;
  }
  codePoint = sequence.codePoint;
  i += sequence.length;
  return true;
}

// Writes three bytes at most, so `c` must not exceed U+FFFF; U+FFFD becomes EF BF BD.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

namespace {

// The CP932 bytes of a character; none when CP932 cannot hold it.
void appendSjis(std::string& out, char32_t c) {
  const CodePair* pair = lookUp(cp932Table().encode, c);
  if (!pair) return;
  // A value above 0xFF is a pair, lead byte first: 0x82A0 goes out as 82 A0, 0xB1 as one byte.
  if (pair->to > 0xFF) out += static_cast<char>(pair->to >> 8);
  out += static_cast<char>(pair->to & 0xFF);
}

}  // namespace

Text utf8ToSjis(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    if (nextCodePoint(utf8, i, c)) appendSjis(out, c);
  }
  return Text(std::move(out), Text::Taken{});
}

std::vector<Utf8Character> utf8Characters(std::string_view utf8) {
  std::vector<Utf8Character> characters;
  for (size_t i = 0; i < utf8.size();) {
    Utf8Character character;
    // A failed decode has already skipped one byte, so C0 AF yields two entries.
    if (!nextCodePoint(utf8, i, character.codePoint)) character.codePoint = Replacement;
    std::string sjis;
    appendSjis(sjis, character.codePoint);
    character.sjis = Text::fromBytes(sjis);
    characters.push_back(character);
  }
  return characters;
}

std::string sjisToUtf8(const Text& text) {
  const std::string_view sjis = text.bytes();
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  for (size_t i = 0; i < sjis.size();) {
    const auto byte = static_cast<unsigned char>(sjis[i]);
    if (!isSjisLeadByte(byte)) {
      const CodePair* pair = lookUp(cp932Table().decode, byte);
      appendUtf8(out, pair ? pair->to : Replacement);
      ++i;
      continue;
    }
    // At the end of the text 0 stands in, which is no trail byte, so a cut-off lead byte takes the
    // branch below.
    const unsigned char trail = i + 1 < sjis.size() ? static_cast<unsigned char>(sjis[i + 1]) : 0;
    if (!isTrailByte(trail)) {
      // A lone lead byte; the byte after it starts a character of its own.
      appendUtf8(out, Replacement);
      ++i;
      continue;
    }
    const CodePair* pair = lookUp(cp932Table().decode, static_cast<uint32_t>(byte << 8 | trail));
    // An unassigned pair such as 85 40 is used up whole and gives a single U+FFFD.
    appendUtf8(out, pair ? pair->to : Replacement);
    i += 2;
  }
  return out;
}

bool isSjisLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

size_t sjisCharacterLength(const Text& text, size_t at) {
  return at + 1 < text.size() && isSjisLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
}

}  // namespace machine
