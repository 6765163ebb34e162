// Texts inside the program are Shift-JIS (CP932) bytes, kept in a type of their
// own so that a UTF-8 string cannot pass for one, nor the other way round. The
// source writes them as UTF-8 literals with the suffix _sj, converted through
// the generated table; plain ASCII, the same bytes in CP932, as Text("...").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace machine {

// A string literal of ASCII only; any other byte fails to compile. ASCII is the
// same bytes in Shift-JIS and in UTF-8, so it reads as a plain string too.
class AsciiLiteral {
 public:
  template <std::size_t N>
  consteval AsciiLiteral(const char (&literal)[N]) : bytes_(literal, N - 1) {
    for (const char c : bytes_)
      if (static_cast<unsigned char>(c) >= 0x80) throw "only ASCII is the same in Shift-JIS";
  }
  constexpr std::string_view bytes() const { return bytes_; }
  constexpr std::size_t size() const { return bytes_.size(); }
  constexpr operator std::string_view() const { return bytes_; }

 private:
  std::string_view bytes_;
};

class Text {
 public:
  static constexpr std::size_t npos = std::string::npos;

  Text() = default;
  explicit Text(AsciiLiteral ascii) : bytes_(ascii.bytes()) {}
  // Bytes taken as Shift-JIS as they stand: read from a file, a key or a cell.
  static Text fromBytes(std::string_view bytes) { return Text(std::string(bytes), Taken{}); }

  std::string_view bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  char operator[](std::size_t at) const { return bytes_[at]; }
  Text substr(std::size_t at, std::size_t count = npos) const { return Text(bytes_.substr(at, count), Taken{}); }
  std::size_t find(const Text& part, std::size_t from = 0) const { return bytes_.find(part.bytes_, from); }

  Text& operator+=(const Text& more) {
    bytes_ += more.bytes_;
    return *this;
  }
  friend Text operator+(Text text, const Text& more) { return text += more; }
  friend bool operator==(const Text&, const Text&) = default;

 private:
  struct Taken {};
  Text(std::string bytes, Taken) : bytes_(std::move(bytes)) {}
  friend Text utf8ToSjis(std::string_view utf8);
  std::string bytes_;
};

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
std::string sjisToUtf8(const Text& sjis);

// True for the first byte of a double-byte character.
bool isSjisLeadByte(unsigned char byte);
// The bytes of the character starting at byte `at`, which are also the text
// cells it takes: 2 for a lead byte with a byte after it, otherwise 1.
std::size_t sjisCharacterLength(const Text& text, std::size_t at = 0);

inline Text operator""_sj(const char* utf8, std::size_t length) { return utf8ToSjis(std::string_view(utf8, length)); }

}  // namespace machine
