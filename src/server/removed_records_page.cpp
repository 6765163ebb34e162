/*
 * Renders the removed records as an HTML table and carries out the restore that the table's
 * buttons post. Both entry points open the class folder for themselves, pass the descriptor to the
 * history functions and close it before returning. A button is tied to its record by the record's
 * number alone, which goes out as a hidden field and is checked and parsed again when it comes
 * back.
 */
#include "server/removed_records_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "files/learner_file_names.h"
#include "server/class_activity.h"
#include "server/removed_records.h"
#include "teacher/report_text.h"

namespace {

// The page shows the newest of them; the rest wait in the history.
constexpr size_t RecordsShown = 200;

// The class folder, no symbolic link followed; -1 when it cannot be opened.
int openFolder(const std::filesystem::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The two numbers of the problem are 16-bit, low byte first, at bytes 10 and 12, behind the ten
// bytes of the date. Bytes 60 01 07 00 (hex) give 0x0160 and 0x0007, shown as "352 − 7". It reads
// up to byte 13, so the record must have its full 14 bytes.
std::string problemText(const std::string& record) {
  auto number = [&](size_t at) {
    return static_cast<unsigned char>(record[at]) | static_cast<unsigned char>(record[at + 1]) << 8;
  };
  return std::to_string(number(10)) + " − " + std::to_string(number(12));
}

}  // namespace

std::string removedRecordsSection(const std::filesystem::path& folder, const std::string& prefix,
                                  const std::string& formToken) {
  const int fd = openFolder(folder);
  const std::vector<RemovedRecord> records = fd >= 0 ? removedRecords(fd) : std::vector<RemovedRecord>{};
  if (fd >= 0) ::close(fd);
  std::string body =
      "<h3 id=\"removed\">タブレットが取り除いた記録</h3>\n<p>やり直しで正解して誤答ファイルから消えた記録です"
      "（新しいものから" +
      std::to_string(RemovedRecordsKept) + "件まで残ります）。まちがって消えたものは、もどせます。</p>\n";
  if (records.empty()) return body + "<p>まだありません。</p>\n";
  body +=
      "<table>\n<thead><tr><th>取り除いた日時</th><th>ファイル</th><th>記録の日付</th><th>問題</th><th>タブレット"
      "</th><th></th></tr></thead>\n<tbody>\n";
  for (size_t i = 0; i < records.size() && i < RecordsShown; ++i) {
    const RemovedRecord& r = records[i];
    body += "<tr><td>" + localClockText(r.removed, "%Y-%m-%d %H:%M") + "</td><td>" + htmlEscaped(r.file) + "</td><td>" +
            htmlEscaped(r.record.substr(0, 10)) + "</td><td>" + problemText(r.record) + "</td><td>" +
            htmlEscaped(r.device.substr(0, 8)) + "</td><td><form method=\"post\" action=\"" + prefix +
            "/teacher/removed\"><input type=\"hidden\" name=\"token\" value=\"" + htmlEscaped(formToken) +
            "\"><input type=\"hidden\" name=\"id\" value=\"" + std::to_string(r.id) +
            "\"><button>もどす</button></form></td></tr>\n";
  }
  return body + "</tbody>\n</table>\n";
}

std::string restoreRemoved(const std::filesystem::path& folder, const std::string& id, bool& restored) {
  restored = false;
  uint64_t number = 0;
  // Nineteen digits at most: the largest such number, 9999999999999999999, still fits in 64 bits,
  // so std::stoull below has nothing to throw on.
  if (id.empty() || id.size() > 19 || id.find_first_not_of("0123456789") != std::string::npos)
    return "その記録は控えにありません。";
  number = std::stoull(id);
  const int fd = openFolder(folder);
  if (fd < 0) return "クラスのフォルダーを開けませんでした。";
  std::string message;
  restored = restoreRemovedRecord(fd, number, message);
  ::close(fd);
  return restored ? "記録を誤答ファイルにもどしました。" : message;
}
