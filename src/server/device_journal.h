// A tablet's journal in its class folder (".velkora-devices/<device>"): an
// entry that says which of the tablet's writes is the last one applied, or
// which one was begun and what the file held before it. Two slots, written in
// turn, each entry numbered and checked: an entry cut short (a disk that took
// only part of it) leaves the one before it, which still tells the truth,
// since nothing of a write is made before its begun entry is whole.
//
// A write is begun (its entry on the disk), made (the file on the disk), then
// marked done before its answer and before the file's lock is let go. The
// mark needs no sync of its own: a server killed after it leaves it in the
// system's cache, and a power cut that loses it leaves the begun entry, which
// the store settles by what the file holds. A damaged entry, or one of
// another tablet, is never trusted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/pupil_writes.h"

struct JournalEntry {
  enum class State : char { Done = 'D', Begun = 'B' };
  State state = State::Done;
  uint64_t generation = 0;  // one more for each entry written; its slot is generation % 2
  uint64_t sequence = 0;    // done: the last write applied; begun: the write begun
  uint64_t digest = 0;      // of that write (writeDigest); 0 when not known
  // Begun only: the write and what its file held before it.
  WriteKind kind = WriteKind::AppendRecords;
  std::string file;           // the file's name in the folder, UTF-8
  uint64_t size = 0;          // the write's bytes
  uint64_t inode = 0;         // the file's before the write; 0 when it had none
  int64_t length = 0;         // the file's length before it (an append of records: its whole records)
  uint64_t resultDigest = 0;  // dataDigest of the bytes appended, or of the records a drop keeps
  uint64_t putBack = 0;       // a drop: the number of its records in the class's history; 0 when none
};

// The sync of one write: its kind, its file and its bytes.
uint64_t writeDigest(const PupilWrite& write);
// FNV-1a of bytes.
uint64_t dataDigest(std::string_view bytes);

// The entry as the journal file holds it, for that tablet.
std::string journalText(const std::string& device, const JournalEntry& entry);

// Reads a tablet's whole journal: its newest whole entry (or, from a journal
// of the server before this one, its write's number as the last applied);
// false, with the reason, when it holds none, or holds another tablet's.
bool parseJournal(std::string_view text, const std::string& device, JournalEntry& entry, std::string& reason);

// Bytes of a slot: rewritten in place, one disk sector.
inline constexpr size_t JournalEntryBytes = 512;
inline constexpr size_t JournalBytes = 2 * JournalEntryBytes;
inline constexpr size_t EarlierJournalBytes = 64;
