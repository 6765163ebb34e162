#include "program/records/work_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "machine/clock.h"
#include "machine/files.h"
#include "machine/run_time.h"
#include "program/records/channels.h"
#include "program/records/learner.h"

using namespace machine;

namespace {

// Records moved at a time: large enough that a million go in a few dozen
// batches, small enough to keep memory low whatever the file holds.
constexpr int32_t BatchRecords = 1 << 16;

int32_t recordCount(int channel) { return channelLength(channel) / RecordLength; }

// Calls `each(record, batch)` for every batch of the file on `channel`, in
// order: `record` is the number (from 0) of the batch's first record.
template <typename Each>
void forEachBatch(int channel, int32_t count, Each each) {
  for (int32_t first = 0; first < count; first += BatchRecords) {
    const int32_t size = std::min(BatchRecords, count - first);
    std::vector<unsigned char> batch = readRecords(channel, first + 1, size);
    // The file is locked, so it cannot have become shorter meanwhile.
    if (batch.size() != static_cast<size_t>(size) * RecordLength) runtimeError(RuntimeMessage::FileAccess);
    each(first, batch);
  }
}

uint32_t problemKey(const unsigned char* record) {
  uint32_t key = 0;
  std::memcpy(&key, record + DateLength, sizeof key);
  return key;
}

// Of the work file's records, those whose problem the wrong-answer file does not
// hold as often: as many of each problem as it lacks, the earliest in file order.
std::vector<bool> recordsLacking(int32_t kept, int32_t left) {
  std::vector<uint32_t> keptKeys;
  keptKeys.reserve(static_cast<size_t>(kept));
  forEachBatch(WrongAnswerChannel, kept, [&](int32_t, const std::vector<unsigned char>& batch) {
    for (size_t at = 0; at < batch.size(); at += RecordLength) keptKeys.push_back(problemKey(&batch[at]));
  });
  std::sort(keptKeys.begin(), keptKeys.end());

  std::vector<std::pair<uint32_t, int32_t>> leftKeys;  // problem, record
  leftKeys.reserve(static_cast<size_t>(left));
  forEachBatch(WorkChannel, left, [&](int32_t first, const std::vector<unsigned char>& batch) {
    for (size_t at = 0; at < batch.size(); at += RecordLength)
      leftKeys.emplace_back(problemKey(&batch[at]), first + static_cast<int32_t>(at / RecordLength));
  });
  std::sort(leftKeys.begin(), leftKeys.end());

  std::vector<bool> lacking(static_cast<size_t>(left), false);
  for (size_t i = 0; i < leftKeys.size();) {
    const uint32_t key = leftKeys[i].first;
    const auto held = std::equal_range(keptKeys.begin(), keptKeys.end(), key);
    size_t alreadyKept = static_cast<size_t>(held.second - held.first);
    for (; i < leftKeys.size() && leftKeys[i].first == key; ++i) {
      if (alreadyKept > 0) {
        --alreadyKept;
      } else {
        lacking[static_cast<size_t>(leftKeys[i].second)] = true;
      }
    }
  }
  return lacking;
}

}  // namespace

void recoverWorkFile() {
  const Text workName = workFileName();
  if (!fileExists(workName)) return;
  // The wrong-answer file first, as every user of both files takes them.
  openChannel(WrongAnswerChannel, wrongAnswerFileName());
  if (!openExistingChannel(WorkChannel, workName)) {
    closeChannel(WrongAnswerChannel);  // another program recovered it meanwhile
    return;
  }
  const int32_t kept = recordCount(WrongAnswerChannel);
  const int32_t left = recordCount(WorkChannel);
  const std::vector<bool> lacking = recordsLacking(kept, left);
  int32_t end = kept;
  forEachBatch(WorkChannel, left, [&](int32_t first, const std::vector<unsigned char>& batch) {
    std::vector<unsigned char> missing;
    for (size_t at = 0; at < batch.size(); at += RecordLength)
      if (lacking[static_cast<size_t>(first) + at / RecordLength])
        missing.insert(missing.end(), batch.begin() + static_cast<std::ptrdiff_t>(at),
                       batch.begin() + static_cast<std::ptrdiff_t>(at + RecordLength));
    writeRecords(WrongAnswerChannel, end + 1, missing.data(), missing.size() / RecordLength);
    end += static_cast<int32_t>(missing.size() / RecordLength);
  });
  flushChannel(WrongAnswerChannel);
  // Every record of the work file is in the wrong-answer file now.
  closeChannel(WorkChannel);
  deleteFile(workName);
  closeChannel(WrongAnswerChannel);
}

void recoverWorkFileIfPossible() {
  try {
    recoverWorkFile();
  } catch (const RuntimeError&) {
    // What was put back stays; the next recovery adds only what is still lacking.
    closeChannel(WorkChannel);
    closeChannel(WrongAnswerChannel);
  }
}

std::vector<Subtraction> copyThroughWorkFile(const std::function<void(int32_t copied, int32_t total)>& progress) {
  recoverWorkFile();
  openChannel(WrongAnswerChannel, wrongAnswerFileName());
  const int32_t count = recordCount(WrongAnswerChannel);
  std::vector<Subtraction> problems;
  if (count == 0) {
    closeChannel(WrongAnswerChannel);
    return problems;
  }
  // Both files stay open, and so locked, until the work file is gone again.
  const Text workName = workFileName();
  openChannel(WorkChannel, workName);
  const Text today = dateText();
  forEachBatch(WrongAnswerChannel, count, [&](int32_t first, std::vector<unsigned char>& batch) {
    for (size_t at = 0; at < batch.size(); at += RecordLength) writeDateField(today, &batch[at]);
    writeRecords(WorkChannel, first + 1, batch.data(), batch.size() / RecordLength);
    progress(first + static_cast<int32_t>(batch.size() / RecordLength), count);
  });
  flushChannel(WorkChannel);

  problems.reserve(static_cast<size_t>(count));
  forEachBatch(WorkChannel, count, [&](int32_t, const std::vector<unsigned char>& batch) {
    for (size_t at = 0; at < batch.size(); at += RecordLength) problems.push_back(problemOfRecord(&batch[at]));
  });
  // The wrong-answer file still holds every record: the copy is no longer needed.
  closeChannel(WorkChannel);
  deleteFile(workName);
  closeChannel(WrongAnswerChannel);
  return problems;
}

void dropCompletedRecords(const std::vector<Subtraction>& copied, const std::vector<bool>& completed) {
  openChannel(WrongAnswerChannel, wrongAnswerFileName());
  const Text name = wrongAnswerFileName();
  const int32_t count = recordCount(WrongAnswerChannel);
  if (static_cast<size_t>(count) < copied.size()) {
    closeChannel(WrongAnswerChannel);
    return;
  }
  FileReplacement replacement(name);
  bool unchanged = true;
  forEachBatch(WrongAnswerChannel, count, [&](int32_t first, const std::vector<unsigned char>& batch) {
    std::vector<unsigned char> kept;
    kept.reserve(batch.size());
    for (size_t at = 0; at < batch.size() && unchanged; at += RecordLength) {
      const auto record = static_cast<size_t>(first) + at / RecordLength;
      if (record < copied.size()) {
        unchanged = problemOfRecord(&batch[at]) == copied[record];
        if (completed[record]) continue;
      }
      kept.insert(kept.end(), batch.begin() + static_cast<std::ptrdiff_t>(at),
                  batch.begin() + static_cast<std::ptrdiff_t>(at + RecordLength));
    }
    if (unchanged) replacement.write(kept.data(), kept.size() / RecordLength);
  });
  // Replaced by another program meanwhile: its records are not these to drop.
  if (unchanged) replacement.commit();
  closeChannel(WrongAnswerChannel);
}
