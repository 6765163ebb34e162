/*
 * Reads a OneRoster bulk export and turns it into classes, users and enrollments. Its CSV files
 * come from a folder, from a ZIP on disk or from a ZIP in memory, and each way ends in the same
 * map from file name to raw bytes. That map then goes to readOneRoster, which checks the manifest,
 * then the tables and columns, and only then filters the rows. Failures return nullopt with a
 * message in `error`, so no partly read set reaches the caller.
 */
#include "platform/oneroster.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "files/csv_reader.h"

namespace fs = std::filesystem;

namespace {

// Applies to each file alone, not to the sum. 32 << 20 is 33,554,432 bytes, and a file of exactly
// that size still passes.
constexpr size_t LargestFile = size_t{32} << 20;  // some thousands of pupils' rows
// Names match exactly, including case. Other files in the folder or archive are ignored without an
// error.
const std::set<std::string> BulkFiles = {
    "manifest.csv",    "orgs.csv",  "academicSessions.csv", "classes.csv",      "users.csv",
    "enrollments.csv", "roles.csv", "courses.csv",          "demographics.csv", "userProfiles.csv"};

// A CSV file as rows of named fields.
struct Table {
  std::vector<std::string> headings;
  std::vector<CsvRow> rows;
  std::string problem;  // a quote left open: then nothing of the file is taken
  // Gives an empty string both for a column that does not exist and for a row too short to reach
  // it. Callers that must tell these apart ask has() first. If a heading occurs twice, the first
  // one counts.
  std::string at(const CsvRow& row, const std::string& heading) const {
    for (size_t i = 0; i < headings.size(); ++i)
      if (headings[i] == heading) return i < row.size() ? row[i] : "";
    return "";
  }
  bool has(const std::string& heading) const {
    for (const std::string& h : headings)
      if (h == heading) return true;
    return false;
  }
};

Table tableOf(const std::string& text) {
  Table table;
  CsvText read = readCsv(text);
  table.problem = read.problem;
  std::vector<CsvRow>& rows = read.rows;
  // With an open quote the headings stay empty too, so callers must look at `problem` before they
  // check for columns.
  if (rows.empty() || !table.problem.empty()) return table;
  table.headings = rows.front();
  table.rows.assign(rows.begin() + 1, rows.end());
  return table;
}

// Without a status column the value is empty, so no row counts as deleted.
bool deleted(const Table& table, const CsvRow& row) { return table.at(row, "status") == "tobedeleted"; }

// The bulk files of an opened archive, which this closes.
std::optional<std::map<std::string, std::string>> zipFiles(zip_t* archive, std::string& error) {
  std::map<std::string, std::string> files;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    // The size is needed for both the limit and the buffer below, so an entry that does not report
    // one is skipped.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) continue;
    // Entries from different folders can share a name here; the later one in the archive replaces
    // the earlier.
    const std::string name = fs::path(stat.name).filename().string();  // a folder inside the archive is no matter
    if (!BulkFiles.count(name)) continue;
    if (stat.size > LargestFile) {
      error = name + " is too large";
      zip_discard(archive);
      return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    // A file that could not be opened gives -1, which can never equal the size, so one test covers
    // failed and short reads. An empty file reads 0 of 0 bytes and is accepted.
    const zip_int64_t read = file ? zip_fread(file, bytes.data(), bytes.size()) : -1;
    if (file) zip_fclose(file);
    if (read != static_cast<zip_int64_t>(bytes.size())) {
      error = name + " cannot be read from the archive";
      zip_discard(archive);
      return std::nullopt;
    }
    files[name] = std::move(bytes);
  }
  // Nothing was changed, so the archive is dropped without writing. The bytes in `files` are
  // copies and outlive it.
  zip_discard(archive);
  return files;
}

}  // namespace

std::optional<std::map<std::string, std::string>> readBulkFiles(const std::string& path, std::string& error) {
  std::error_code failure;
  // A path that does not exist is no directory either, so it ends in the ZIP error below.
  if (!fs::is_directory(path, failure)) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
      error = path + " is no ZIP archive";
      return std::nullopt;
    }
    return zipFiles(archive, error);
  }
  std::map<std::string, std::string> files;
  for (const std::string& name : BulkFiles) {
    const fs::path file = fs::path(path) / name;
    if (!fs::is_regular_file(file, failure)) continue;
    if (fs::file_size(file, failure) > LargestFile) {
      error = name + " is too large";
      return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

std::optional<std::map<std::string, std::string>> readBulkZip(std::string_view bytes, std::string& error) {
  zip_error_t problem;
  zip_error_init(&problem);
  // The 0 leaves the buffer with the caller, so `bytes` must stay valid until the archive is
  // closed, which zipFiles does before it returns.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &problem);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &problem) : nullptr;
  zip_error_fini(&problem);
  if (!archive) {
    // An opened archive takes over the source; only after a failed open must it be freed here.
    if (source) zip_source_free(source);
    error = "no ZIP archive";
    return std::nullopt;
  }
  return zipFiles(archive, error);
}

std::optional<OneRosterSet> readOneRoster(const std::map<std::string, std::string>& files, std::string& error) {
  const auto text = [&](const char* name) {
    const auto it = files.find(name);
    return it == files.end() ? std::string() : it->second;
  };
  if (!files.count("manifest.csv")) {
    error = "manifest.csv がありません。OneRoster の一括ファイルを選んでください。";
    return std::nullopt;
  }
  const Table manifest = tableOf(text("manifest.csv"));
  if (!manifest.problem.empty()) {
    error = "manifest.csv の " + manifest.problem;
    return std::nullopt;
  }
  std::map<std::string, std::string> properties;
  // Rows with fewer than two cells are passed over, and a repeated property keeps its last value.
  for (const CsvRow& row : manifest.rows)
    if (row.size() >= 2) properties[row[0]] = row[1];
  // A missing property reads as empty and is refused like a wrong version.
  if (properties["oneroster.version"] != "1.2") {
    error = "OneRoster 1.2 のファイルではありません（manifest.csv の oneroster.version）。";
    return std::nullopt;
  }
  for (const char* needed : {"classes", "users", "enrollments"}) {
    // For classes this looks up "file.classes". A missing entry is refused as well, and "delta"
    // only adds a remark to the message.
    const std::string mode = properties[std::string("file.") + needed];
    if (mode != "bulk") {
      error = std::string(needed) + ".csv が一括（bulk）ではありません" +
              (mode == "delta" ? "（差分には対応していません）" : "") + "。";
      return std::nullopt;
    }
    if (!files.count(std::string(needed) + ".csv")) {
      error = std::string(needed) + ".csv がありません。";
      return std::nullopt;
    }
  }

  OneRosterSet set;
  const Table classes = tableOf(text("classes.csv"));
  const Table users = tableOf(text("users.csv"));
  const Table enrollments = tableOf(text("enrollments.csv"));
  for (const auto& [table, name, columns] :
       std::vector<std::tuple<const Table*, const char*, std::vector<const char*>>>{
           {&classes, "classes.csv", {"sourcedId", "title"}},
           {&users, "users.csv", {"sourcedId", "givenName", "familyName"}},
           {&enrollments, "enrollments.csv", {"classSourcedId", "userSourcedId", "role"}}}) {
    // Must come before the column check: a table with an open quote has no headings and would be
    // reported as lacking a column.
    if (!table->problem.empty()) {
      error = std::string(name) + " の " + table->problem;
      return std::nullopt;
    }
    // Only these columns are required. Others read later, such as classCode or
    // metadata.jp.homeClass, simply come out empty when absent.
    for (const char* column : columns)
      if (!table->has(column)) {
        error = std::string(name) + " に " + column + " の列がありません。";
        return std::nullopt;
      }
  }

  // Filled by the first two loops and used by the third, so classes and users must be handled
  // before enrollments.
  std::set<std::string> activeClasses, activeUsers;
  for (const CsvRow& row : classes.rows) {
    if (deleted(classes, row) || classes.at(row, "sourcedId").empty()) continue;
    set.classes.push_back({classes.at(row, "sourcedId"), classes.at(row, "title"), classes.at(row, "classCode"),
                           classes.at(row, "classType")});
    activeClasses.insert(set.classes.back().sourcedId);
  }
  for (const CsvRow& row : users.rows) {
    // Only the exact text "false" shuts a user out; an empty or missing enabledUser keeps the
    // user.
    if (deleted(users, row) || users.at(row, "sourcedId").empty() || users.at(row, "enabledUser") == "false") continue;
    set.users.push_back({users.at(row, "sourcedId"), users.at(row, "familyName"), users.at(row, "givenName"),
                         users.at(row, "metadata.jp.kanaFamilyName"), users.at(row, "metadata.jp.kanaGivenName"),
                         users.at(row, "metadata.jp.homeClass")});
    activeUsers.insert(set.users.back().sourcedId);
  }
  for (const CsvRow& row : enrollments.rows) {
    RosterEnrollment enrollment{enrollments.at(row, "classSourcedId"), enrollments.at(row, "userSourcedId"),
                                enrollments.at(row, "role"), enrollments.at(row, "metadata.jp.ShussekiNo")};
    // An enrollment stays only if both its ends were kept. If user U9 is disabled, a row joining
    // U9 to a kept class is dropped silently, so no enrollment in the set points to a missing
    // class or user.
    if (deleted(enrollments, row) || !activeClasses.count(enrollment.classSourcedId) ||
        !activeUsers.count(enrollment.userSourcedId))
      continue;
    set.enrollments.push_back(std::move(enrollment));
  }
  return set;
}
