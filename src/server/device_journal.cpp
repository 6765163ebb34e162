/*
 * Turns a journal entry into one fixed-size line of text and back, without touching the disk
 * itself. journalText writes the words in a fixed order, ends them with a digest of all before it,
 * and pads the slot. parseJournal first tries the earlier one-line form, told apart by its size,
 * then has parseSlot check each of the two slots and keeps the entry with the highest generation.
 * Writer and reader share the word order and the kind letters, so both must change together.
 */
#include "server/device_journal.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

constexpr std::string_view Magic = "velkora-journal 1";

// The letter goes into the slot and into writeDigest, so changing one makes stored entries
// unreadable and their digests differ. parseSlot refuses '?'.
char kindLetter(WriteKind kind) {
  switch (kind) {
    case WriteKind::AppendRecords: return 'r';
    case WriteKind::AppendLines: return 'l';
    case WriteKind::DropRecords: return 'd';
  }
  return '?';
}

// Keeps a file name one word even when it holds spaces: "a b" becomes "612062". An empty name
// becomes "-", so that its place among the words is not left empty.
std::string hex(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += Digits[static_cast<unsigned char>(c) >> 4];
    out += Digits[static_cast<unsigned char>(c) & 15];
  }
  return out.empty() ? "-" : out;
}

bool unhex(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text == "-") return true;
  if (text.size() % 2 != 0) return false;
  // Only lowercase digits count, as hex writes them; anything else gives -1.
  auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = value(text[i]), low = value(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// Two spaces in a row give an empty word, which number refuses.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const size_t space = text.find(' ');
    out.push_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return out;
}

// Reads digits only, with no sign or space; 20 is the length of the largest uint64_t in decimal.
// On false, value may hold a part of the number.
bool number(std::string_view text, int base, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    const uint64_t next = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // A product that wrapped no longer divides back to value. For 18446744073709551616 the last
    // step wraps to 0, and 0 / 10 is not 1844674407370955161.
    if (next / static_cast<uint64_t>(base) != value) return false;
    value = next;
  }
  return true;
}

}  // namespace

uint64_t dataDigest(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    // The cast gives bytes from 0x80 up the same digest whether char is signed or not.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

uint64_t writeDigest(const PupilWrite& write) {
  std::string all(1, kindLetter(write.kind));
  all += write.file.utf8;
  // The zero byte marks where the name ends: without it, file "a" with data "bc" would have the
  // digest of file "ab" with data "c".
  all += '\0';
  all += write.data;
  return dataDigest(all);
}

std::string journalText(const std::string& device, const JournalEntry& entry) {
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, " %" PRIu64 " %c %" PRIu64 " %016" PRIx64 " %c ", entry.generation,
                static_cast<char>(entry.state), entry.sequence, entry.digest, kindLetter(entry.kind));
  char more[160];
  std::snprintf(more, sizeof more, " %" PRIu64 " %" PRIu64 " %" PRId64 " %016" PRIx64 " %" PRIu64, entry.size,
                entry.inode, entry.length, entry.resultDigest, entry.putBack);
  // Magic is itself two words, so the device is word 2 and the generation word 3 in parseSlot. A
  // space in the device would shift every word after it.
  std::string text = std::string(Magic) + " " + device + numbers + hex(entry.file) + more;
  char check[24];
  std::snprintf(check, sizeof check, " %016" PRIx64, dataDigest(text));
  text += check;
  // Filling the slot to its full size lets a rewrite cover all of the entry that was there before.
  text.resize(JournalEntryBytes - 1, ' ');
  text += '\n';
  return text;
}

namespace {

enum class Slot { Whole, Damaged, Foreign };

// On Damaged, entry may be partly filled, so the caller passes a fresh one for each slot.
Slot parseSlot(std::string_view text, const std::string& device, JournalEntry& entry) {
  if (text.size() != JournalEntryBytes || text.back() != '\n') return Slot::Damaged;
  text.remove_suffix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const size_t lastSpace = text.rfind(' ');
  if (lastSpace == std::string_view::npos) return Slot::Damaged;
  uint64_t check = 0;
  // The digest covers everything before the last space, just as journalText took it before adding
  // the check.
  if (!number(text.substr(lastSpace + 1), 16, check) || check != dataDigest(text.substr(0, lastSpace)))
    return Slot::Damaged;
  const std::vector<std::string_view> w = words(text.substr(0, lastSpace));
  // 13 words from the server before this one, which kept no put-back's number.
  if ((w.size() != 13 && w.size() != 14) || std::string(w[0]) + " " + std::string(w[1]) != Magic) return Slot::Damaged;
  // Compared only after the check has passed, so a damaged device name counts as Damaged and not
  // as another tablet's.
  if (w[2] != device) return Slot::Foreign;
  uint64_t length = 0;
  // A 13-word entry leaves putBack at its default of 0. The length is read unsigned and held to
  // INT64_MAX, so the cast below cannot turn it negative.
  if (!number(w[3], 10, entry.generation) || w[4].size() != 1 || (w[4][0] != 'D' && w[4][0] != 'B') ||
      !number(w[5], 10, entry.sequence) || !number(w[6], 16, entry.digest) || w[7].size() != 1 ||
      !unhex(w[8], entry.file) || !number(w[9], 10, entry.size) || !number(w[10], 10, entry.inode) ||
      !number(w[11], 10, length) || !number(w[12], 16, entry.resultDigest) ||
      (w.size() == 14 && !number(w[13], 10, entry.putBack)) || length > static_cast<uint64_t>(INT64_MAX))
    return Slot::Damaged;
  entry.state = static_cast<JournalEntry::State>(w[4][0]);
  entry.length = static_cast<int64_t>(length);
  switch (w[7][0]) {
    case 'r': entry.kind = WriteKind::AppendRecords; break;
    case 'l': entry.kind = WriteKind::AppendLines; break;
    case 'd': entry.kind = WriteKind::DropRecords; break;
    default: return Slot::Damaged;
  }
  return Slot::Whole;
}

}  // namespace

// The one line the server before this one wrote before each write: "<number>
// <length> <inode>", 64 bytes. Its write was made in all but a stop between
// the line and the write, so it is taken as applied.
bool parseEarlierJournal(std::string_view text, JournalEntry& entry) {
  if (text.size() != EarlierJournalBytes || text.back() != '\n') return false;
  text.remove_suffix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::vector<std::string_view> w = words(text);
  // These two only have to be numbers; their values are not kept.
  uint64_t length = 0, inode = 0;
  if (w.size() != 3 || !number(w[0], 10, entry.sequence) || !number(w[1], 10, length) || !number(w[2], 10, inode))
    return false;
  entry.state = JournalEntry::State::Done;
  entry.generation = 0;
  entry.digest = 0;
  return true;
}

bool parseJournal(std::string_view text, const std::string& device, JournalEntry& entry, std::string& reason) {
  // Set before anything is read, so it holds text on success too; it means something only when the
  // result is false.
  reason = "壊れています";
  if (parseEarlierJournal(text, entry)) return true;
  if (text.size() != JournalBytes) return false;
  bool found = false;
  for (size_t slot = 0; slot < 2; ++slot) {
    JournalEntry read;
    const Slot state = parseSlot(text.substr(slot * JournalEntryBytes, JournalEntryBytes), device, read);
    // One foreign slot refuses the whole journal, even when the other slot holds a whole entry for
    // this device.
    if (state == Slot::Foreign) {
      reason = "ほかの端末のものです";
      return false;
    }
    // An entry in the other's slot was put there by no server.
    if (state != Slot::Whole || read.generation % 2 != slot) continue;
    // With generation 8 in slot 0 and 7 in slot 1, 8 wins; if slot 0 is damaged, 7 is the answer.
    if (!found || read.generation > entry.generation) entry = read;
    found = true;
  }
  return found;
}
