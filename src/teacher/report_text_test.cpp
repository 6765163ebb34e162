#include "teacher/report_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportText, ADateIsWrittenAsATeacherWritesIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"2024-12-21", "12月21日"}, {"2025-04-08", "4月8日"},     {"2024-13-01", "2024-13-01"},
      {"2024-1-1", "2024-1-1"},   {"20x4-04-08", "20x4-04-08"}, {"", ""},
  };
  for (const auto& [date, text] : cases) EXPECT_EQ(dayText(date), text) << date;
}

}  // namespace
