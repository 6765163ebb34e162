#include "records/wrong_answer_file.h"

#include <string>

#include "drill/problem.h"
#include "machine/clock.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "records/file_failure.h"
#include "records/learner.h"
#include "records/work_file.h"
#include "records/wrong_answer_record.h"

namespace {
constexpr size_t OldNameLength = 8;
constexpr size_t OldExtensionLength = 3;

bool isLeadByteAt(const Text& text, size_t i) {
  return isSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
}

// The prefix and the learner field without its trailing blanks and unset bytes,
// single-byte a to z in upper case (a second byte of a double-byte character is
// left alone: it may fall in that range).
Text formedName(const char* prefix) {
  Text name = prefix;
  name.append(Learner.LearnerName.data(), Learner.LearnerName.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (isLeadByteAt(name, i)) {
      ++i;
    } else if (name[i] >= 'a' && name[i] <= 'z') {
      name[i] = static_cast<char>(name[i] - 'a' + 'A');
    }
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

// The full name; the old disk's name only when that file exists and the full one does not.
Text resolvedName(const char* prefix) {
  const Text full = formedName(prefix);
  if (fileExists(full)) return full;
  const Text folded = oldDiskName(full);
  return folded != full && fileExists(folded) ? folded : full;
}

}  // namespace

Text wrongAnswerFileName() { return resolvedName("HDATA"); }
Text workFileName() { return resolvedName("BAIKAI"); }
Text answerLogFileName() { return formedName("HLOG") + ".csv"; }

Text oldDiskName(const Text& name) {
  if (name.size() <= OldNameLength) return name;
  size_t stem = 0;
  while (stem < name.size()) {
    const size_t width = isLeadByteAt(name, stem) ? 2 : 1;
    if (stem + width > OldNameLength) break;
    stem += width;
  }
  Text folded = name.substr(0, stem) + ".";
  size_t extension = 0;
  for (size_t i = stem; i < name.size();) {
    const size_t width = isLeadByteAt(name, i) ? 2 : 1;
    if (extension + width > OldExtensionLength) break;
    folded.append(name, i, width);
    extension += width;
    i += width;
  }
  return folded;
}

bool appendWrongAnswer() {
  return fileStep([] {
    recoverWorkFileIfPossible();
    openChannel(WrongAnswerChannel, wrongAnswerFileName());
    const int32_t records = channelLength(WrongAnswerChannel) / RecordLength;
    recordToBuffer({dateText(), Problem.Minuend, Problem.Subtrahend}, channelBuffer(WrongAnswerChannel));
    writeRecord(WrongAnswerChannel, records + 1);
    closeChannel(WrongAnswerChannel);
  });
}
