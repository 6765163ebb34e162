/*
 * Turns the end lines of a learner's answer log into statement files and delivers those files to
 * the record store of the pupil's platform. keepStatementsOf writes the files and sets woken_; the
 * thread opened by start sleeps in run until then or until a timeout, then calls sendKept, which
 * walks the class folders under data_ and hands the files to putStatement. The two sides share no
 * queue in memory: the folders are the queue, so statements outlast a restart. mutex_ guards
 * woken_ and stopping_ and is not held while files are written or sent.
 */
#include "server/xapi_outbox.h"

#include <curl/curl.h>

#include <algorithm>
#include <iostream>
#include <set>

#include "files/answer_log_format.h"
#include "files/answer_log_line.h"
#include "platform/xapi_statement.h"
#include "server/folder_file.h"
#include "teacher/learner_files.h"
#include "teacher/timeline.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t LongestStatement = 64 * 1024;
constexpr size_t LongestCredentials = 4096;
constexpr long SendSeconds = 10;
// A long, because curl_easy_setopt is variadic and reads a long for CURLOPT_TIMEOUT.
constexpr int FirstRetryMs = 1000;
constexpr int LongestRetryMs = 5 * 60 * 1000;

// A line too short to have the column yields an empty string, so callers need no length check.
std::string field(const std::vector<std::string_view>& fields, AnswerLogFormat::Column column) {
  return column < fields.size() ? std::string(fields[column]) : "";
}

// stoi throws for empty text and for values beyond int, and both become 0. It stops at the first
// character that is no digit, so "12x" gives 12.
int number(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return 0;
  }
}

// libcurl takes a return other than the byte count as a write error and ends the transfer. With no
// callback set it would write the answer's body to stdout.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

bool endsActivity(const std::vector<std::string_view>& fields) {
  return field(fields, AnswerLogFormat::Event) == AnswerLogFormat::End;
}

// The errors the teacher's report names for the pupil from the log up to the
// end of this activity: the same decision, so that the portal and the report
// agree, and a statement made again from the same line is the same.
std::vector<FinishedActivity::NamedError> errorsNamed(std::string_view logSoFar) {
  std::vector<FinishedActivity::NamedError> named;
  for (const CatalogueEntry* entry : errorsNow(followOverTime(parseAnswerLog(logSoFar).sessions)))
    named.push_back({entry->id, entry->label});
  return named;
}

}  // namespace

// platform.recordStore must not be empty, since back() is called on it below; platformOf hands out
// no platform without one. error is set on each false return and left untouched on true.
bool putStatement(const LtiPlatform& platform, const std::string& id, const std::string& statement,
                  std::string& error) {
  std::string credentials;
  if (!platform.recordStoreCredentials.empty()) {
    const std::optional<std::string> text = readRegularFile(platform.recordStoreCredentials, LongestCredentials);
    if (!text) {
      error = "cannot read the record store's credentials";
      return false;
    }
    // A line end after "user:password" would otherwise be sent as part of the password.
    credentials = *text;
    while (!credentials.empty() && (credentials.back() == '\n' || credentials.back() == '\r')) credentials.pop_back();
  }
  // Runs once per process, on the first call; concurrent first calls wait for it. A failure is
  // remembered, so later calls fail too.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  CURL* curl = ready ? curl_easy_init() : nullptr;
  if (!curl) {
    error = "libcurl cannot start";
    return false;
  }
  std::string address = platform.recordStore;
  // A store given as ".../xapi" or as ".../xapi/" leads to the same ".../xapi/statements".
  if (address.back() != '/') address += '/';
  address += "statements?statementId=" + id;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, "X-Experience-API-Version: 1.0.3");
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  // An http address then fails in curl_easy_perform instead of carrying the credentials
  // unencrypted.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
  // libcurl keeps this pointer and copies nothing, so statement must live until curl_easy_perform
  // returns.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, statement.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(statement.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, SendSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  if (!credentials.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERPWD, credentials.c_str());
  }
  if (!platform.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, platform.caFile.c_str());
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK) {
    error = curl_easy_strerror(result);
    return false;
  }
  // Redirects are not followed, so a 302 counts as a failure and the statement stays kept.
  if ((status >= 200 && status < 300) || status == 409) return true;
  error = "the record store answered HTTP " + std::to_string(status);
  return false;
}

XapiOutbox::XapiOutbox(std::vector<LtiPlatform> platforms, fs::path data)
    : platforms_(std::move(platforms)), data_(std::move(data)) {}

XapiOutbox::~XapiOutbox() {
  {
    // Set under the lock so that the sender cannot test the flag, miss the change and then sleep
    // through the notification.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The thread uses this object's members, so it must end before they are destroyed. A round of
  // sending already under way is finished first.
  if (sender_.joinable()) sender_.join();
}

// The pointer leads into platforms_, which does not change after construction; that is why the
// sender thread may look here without the lock. If two entries share an issuer, the first with a
// store wins.
const LtiPlatform* XapiOutbox::platformOf(const std::string& issuer) const {
  for (const LtiPlatform& platform : platforms_)
    if (platform.issuer == issuer && !platform.recordStore.empty()) return &platform;
  return nullptr;
}

bool XapiOutbox::makesStatements(const Launched& pupil, std::string_view lines) const {
  if (!platformOf(pupil.issuer)) return false;
  for (size_t begin = 0; begin < lines.size();) {
    // min turns "not found" into the end of the text, so a last line without a newline counts too:
    // "a\nbc" gives 0 to 1, then 2 to 4, and begin = 5 ends the loop.
    const size_t end = std::min(lines.find('\n', begin), lines.size());
    if (endsActivity(answerLogFields(lines.substr(begin, end - begin)))) return true;
    begin = end + 1;
  }
  return false;
}

void XapiOutbox::keepStatementsOf(const Launched& pupil, std::string_view lines, std::string_view log) {
  using namespace AnswerLogFormat;
  if (!platformOf(pupil.issuer)) return;
  bool kept = false;
  size_t begin = 0;
  while (begin < lines.size()) {
    const size_t end = std::min(lines.find('\n', begin), lines.size());
    const std::string_view line = lines.substr(begin, end - begin);
    begin = end + 1;
    const std::vector<std::string_view> fields = answerLogFields(line);
    if (!endsActivity(fields)) continue;
    // The activity's start: the last start line before this end in the log.
    std::string started;
    // Searched from the back, so that of two identical lines the later is taken. If the log lacks
    // the line, the start time and the errors stay empty.
    const size_t at = log.rfind(line);
    for (size_t from = 0; at != std::string_view::npos && from < at;) {
      const size_t next = std::min(log.find('\n', from), at);
      const std::vector<std::string_view> earlier = answerLogFields(log.substr(from, next - from));
      if (field(earlier, Event) == AnswerLogFormat::Start) started = field(earlier, Date) + " " + field(earlier, Time);
      from = next + 1;
    }
    FinishedActivity finished;
    finished.test = field(fields, Kind) == TestKind;
    finished.issuer = pupil.issuer;
    finished.subject = pupil.sourcedId;
    finished.activity = pupil.toolAddress + "/" + pupil.served.id + (finished.test ? "/test" : "/re-presentation");
    finished.startedAt = started;
    finished.endedAt = field(fields, Date) + " " + field(fields, Time);
    finished.score = finished.test ? field(fields, Score) : "";
    finished.problems = number(field(fields, Problems));
    finished.wrongDigits = number(field(fields, WrongDigits));
    if (at != std::string_view::npos) finished.errors = errorsNamed(log.substr(0, at + line.size() + 1));
    // Newlines keep the parts apart, so "ab" with "c" cannot give the same text as "a" with "bc".
    // The folder's path is part of the id: the same line in another folder is another statement.
    const std::string id = statementIdOf(pupil.issuer + '\n' + pupil.sourcedId + '\n' + pupil.served.folder.string() +
                                         '\n' + std::string(line));
    const fs::path folder = pupil.served.folder / StatementFolderName;
    std::error_code error;
    fs::create_directory(folder, error);
    std::string failure;
    // The issuer goes on a line of its own before the JSON; sendKept reads it back to find the
    // platform and sends what follows.
    if (!replaceFile(folder, id + ".json", pupil.issuer + "\n" + xapiStatement(finished, id), 0600, failure))
      std::clog << "velkora: xapi: cannot keep statement " << id << ": " << failure << std::endl;
    else kept = true;
  }
  if (kept) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    wake_.notify_all();
  }
}

size_t XapiOutbox::sendKept() {
  size_t taken = 0;
  // One failure ends the sending for that issuer across all class folders until the next round, so
  // a store that is down costs one timeout, not one per statement.
  std::set<std::string> failing;  // issuers whose store failed in this round
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(data_, error)) {
    const fs::path folder = entry.path() / StatementFolderName;
    // Hidden folders and symbolic links are passed over; symlink_status also rejects a statement
    // folder that is itself a link.
    if (entry.path().filename().string()[0] == '.' || entry.is_symlink(error) ||
        !fs::is_directory(fs::symlink_status(folder, error)))
      continue;
    // Listed in full before sending, because the files must be sorted and are removed along the
    // way.
    std::vector<fs::directory_entry> kept;
    for (const fs::directory_entry& file : fs::directory_iterator(folder, error))
      if (file.path().extension() == ".json" && file.is_regular_file(error)) kept.push_back(file);
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
      std::error_code ignored;
      return a.last_write_time(ignored) < b.last_write_time(ignored);
    });
    for (const fs::directory_entry& file : kept) {
      const std::optional<std::string> text = readRegularFile(file.path(), LongestStatement);
      const size_t lineEnd = text ? text->find('\n') : std::string::npos;
      if (lineEnd == std::string::npos) continue;
      const std::string issuer = text->substr(0, lineEnd);
      const LtiPlatform* platform = platformOf(issuer);
      if (!platform || failing.count(issuer)) continue;
      std::string failure;
      if (putStatement(*platform, file.path().stem().string(), text->substr(lineEnd + 1), failure)) {
        // Removed after the store has it. If the process ends in between, the file goes out again
        // under the same id.
        fs::remove(file.path(), error);
        ++taken;
      } else {
        std::clog << "velkora: xapi: " << issuer << ": " << failure << "; kept to send again" << std::endl;
        failing.insert(issuer);
      }
    }
  }
  return taken;
}

void XapiOutbox::start() {
  // Call this once: assigning to sender_ while it still holds a running thread ends the program.
  sender_ = std::thread([this] { run(); });
}

void XapiOutbox::run() {
  int retryMs = FirstRetryMs;
  bool left = true;  // what was kept before the server started goes out at once
  while (true) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(left ? retryMs : LongestRetryMs),
                     [this] { return woken_ || stopping_; });
      if (stopping_) return;
      if (woken_) retryMs = FirstRetryMs;  // a new statement: the store is tried again now
      // Cleared before sending, not after: a statement kept during sendKept sets it again, and the
      // next wait returns at once.
      woken_ = false;
    }
    sendKept();
    // What is still kept is tried again later, less often while the store keeps failing.
    left = false;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(data_, error)) {
      std::error_code missing;
      // A class folder without a statement folder sets the error code and so does not count as
      // having something left.
      if (!fs::is_empty(entry.path() / StatementFolderName, missing) && !missing) left = true;
    }
    // While files remain the waits run 1, 2, 4 seconds and so on to 256, then stay at 300. With
    // nothing left the thread still looks every 300 seconds.
    retryMs = left ? std::min(retryMs * 2, LongestRetryMs) : FirstRetryMs;
  }
}
