#include "program/records/wrong_answer_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/learner_file_names.h"
#include "machine/files.h"
#include "machine/screen.h"
#include "program/problem/problem.h"
#include "program/records/learner.h"
#include "program/screens/file_failure.h"
#include "test_support/test_machine.h"

using namespace machine;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes fileBytes(const std::string& utf8Name) {
  std::ifstream in(utf8Name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& utf8Name, const Bytes& bytes) {
  std::ofstream out(utf8Name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void setLearner(const Text& item) { Learner.LearnerName = learnerField(item); }

Bytes recordBytes(const std::string& date, int16_t minuend, int16_t subtrahend) {
  Bytes bytes(date.begin(), date.end());
  for (const int16_t value : {minuend, subtrahend}) {
    bytes.push_back(static_cast<unsigned char>(static_cast<uint16_t>(value) & 0xFF));
    bytes.push_back(static_cast<unsigned char>(static_cast<uint16_t>(value) >> 8));
  }
  return bytes;
}

TEST(OldDiskName, FoldsLongNamesToEightAndThree) {
  struct Case {
    Text name, folded;
  };
  const Case cases[] = {
      {Text("HDATA"), Text("HDATA")},
      {Text("HDATA12"), Text("HDATA12")},
      {Text("HDATATAR"), Text("HDATATAR")},
      {Text("HDATATARO"), Text("HDATATAR.O")},
      {Text("HDATAABCDEFGHIJKL"), Text("HDATAABC.DEF")},
      {Text("BAIKAITARO"), Text("BAIKAITA.RO")},
      // A double-byte character that would cross the eighth byte goes after the dot.
      {"HDATA太郎"_sj, "HDATA太.郎"_sj},
      {"HDATAAB太郎"_sj, "HDATAAB.太"_sj},
      {"HDATAﾀﾛｳﾀﾛｳ"_sj, "HDATAﾀﾛｳ.ﾀﾛｳ"_sj},
  };
  for (const Case& c : cases) EXPECT_EQ(oldDiskName(c.name), c.folded) << sjisToUtf8(c.name);
}

class WrongAnswerFile : public TestMachine {
 protected:
  WrongAnswerFile() {
    Problem.Minuend = 764;
    Problem.Subtrahend = 647;
  }
  // An append that fails: the screen of its message, which Return dismisses.
  std::string failedAppendMessage() {
    const auto failure = appendWrongAnswer();
    EXPECT_NE(failure, std::nullopt);
    if (!failure) return "";
    EXPECT_EQ(failure->file, RecordFailure::File::WrongAnswers);
    std::string message;
    host.onRest = [&](bool waitingForInput) {
      if (!waitingForInput) return;
      if (!message.empty()) throw OutOfInput{};
      message = textLayerUtf8();
      host.typeKey(HostKey::Return);
    };
    showRecordFailure(*failure);
    host.onRest = nullptr;
    return message;
  }
};

TEST_F(WrongAnswerFile, NamesAreTheWholeTrimmedFieldInUpperCase) {
  struct Case {
    Text item;
    Text wrongAnswerFile, workFile;
  };
  const Case cases[] = {
      {Text(), Text("HDATA"), Text("BAIKAI")},
      {Text("12"), Text("HDATA12"), Text("BAIKAI12")},
      {Text("taro"), Text("HDATATARO"), Text("BAIKAITARO")},
      // The first and last letters too: "zen" and "ZEN" are one pupil; the signs beside them stay.
      {Text("zen"), Text("HDATAZEN"), Text("BAIKAIZEN")},
      {Text("ZEN"), Text("HDATAZEN"), Text("BAIKAIZEN")},
      {Text("`az{"), Text("HDATA`AZ{"), Text("BAIKAI`AZ{")},
      {Text("Taro Yamada"), Text("HDATATARO YAMADA"), Text("BAIKAITARO YAMADA")},
      {"ﾀﾛｳ"_sj, "HDATAﾀﾛｳ"_sj, "BAIKAIﾀﾛｳ"_sj},
      // The second byte of ツ is "c": it is not a letter and stays.
      {"ツ"_sj, "HDATA"_sj + "ツ"_sj, "BAIKAI"_sj + "ツ"_sj},
      // A field cut inside a kanji ends the name before that half.
      {"A一二三四五六"_sj, "HDATAA一二三四五"_sj, "BAIKAIA一二三四五"_sj},
  };
  for (const Case& c : cases) {
    setLearner(c.item);
    EXPECT_EQ(wrongAnswerFileName(), c.wrongAnswerFile) << sjisToUtf8(c.item);
    EXPECT_EQ(workFileName(), c.workFile) << sjisToUtf8(c.item);
  }
  Learner = {};  // never set: all zero
  EXPECT_EQ(wrongAnswerFileName(), Text("HDATA"));
  EXPECT_EQ(workFileName(), Text("BAIKAI"));
}

TEST_F(WrongAnswerFile, AnOldDisksFileIsUsedOnlyWhenTheFullNameHasNone) {
  setLearner(Text("taro"));
  writeFile("HDATATAR.O", recordBytes("1995-04-01", 500, 123));
  EXPECT_EQ(wrongAnswerFileName(), Text("HDATATAR.O"));
  ASSERT_EQ(appendWrongAnswer(), std::nullopt);
  EXPECT_EQ(fileBytes("HDATATAR.O").size(), 28u);
  EXPECT_FALSE(std::filesystem::exists("HDATATARO"));

  writeFile("HDATATARO", {});
  EXPECT_EQ(wrongAnswerFileName(), Text("HDATATARO"));
}

TEST_F(WrongAnswerFile, AppendWritesFourteenBytesAtTheEnd) {
  setLearner(Text("12"));
  ASSERT_EQ(appendWrongAnswer(), std::nullopt);
  Problem.Minuend = -2;  // written as it stands, whatever it holds
  Problem.Subtrahend = 999;
  ASSERT_EQ(appendWrongAnswer(), std::nullopt);
  Bytes expected = recordBytes("2000-01-01", 764, 647);
  const Bytes second = recordBytes("2000-01-01", -2, 999);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(fileBytes("HDATA12"), expected);
  EXPECT_EQ(expected[10], 0xFC);  // 764 = 0x02FC, low byte first
  EXPECT_EQ(expected[14 + 10], 0xFE);
}

// Each wrong answer is on the disk when the append returns, the first one with
// the folder entry of the file it made.
TEST_F(WrongAnswerFile, EveryAppendReachesTheDiskBeforeItReturns) {
  setLearner(Text("12"));
  for (const int appended : {1, 2, 3}) {
    ASSERT_EQ(appendWrongAnswer(), std::nullopt);
    EXPECT_EQ(diskFlushes().files, appended);
    EXPECT_EQ(diskFlushes().folders, 1);
  }
  EXPECT_EQ(fileBytes("HDATA12").size(), 3 * 14u);
}

// A wall clock run past the year 9999 keeps the date field ten characters long.
TEST_F(WrongAnswerFile, ADatePastTheYear9999StaysTenCharacters) {
  host.setClock({9999, 12, 31, 23, 59, 59, 99});
  delayMs(20);
  ASSERT_EQ(appendWrongAnswer(), std::nullopt);
  EXPECT_EQ(fileBytes("HDATA"), recordBytes("0000-01-01", 764, 647));
}

TEST_F(WrongAnswerFile, APartialRecordAtTheEndIsCovered) {
  Bytes thirty(30);
  for (size_t i = 0; i < thirty.size(); ++i) thirty[i] = static_cast<unsigned char>(0xA0 + i);
  writeFile("HDATA", thirty);
  ASSERT_EQ(appendWrongAnswer(), std::nullopt);
  Bytes expected(thirty.begin(), thirty.begin() + 28);
  const Bytes record = recordBytes("2000-01-01", 764, 647);
  expected.insert(expected.end(), record.begin(), record.end());
  EXPECT_EQ(fileBytes("HDATA"), expected);
}

TEST_F(WrongAnswerFile, TheHostNameIsUtf8) {
  setLearner("太郎"_sj);
  ASSERT_EQ(appendWrongAnswer(), std::nullopt);
  EXPECT_EQ(fileBytes("HDATA太郎").size(), 14u);
}

TEST_F(WrongAnswerFile, AFailedWriteIsShownAndLeavesTheChannelFree) {
  std::filesystem::create_directory("HDATA");  // nothing can open it as a file
  setDisplayMode(2);
  typeKeys("5");  // keys typed ahead do not dismiss the message
  const std::string message = failedAppendMessage();
  EXPECT_NE(message.find("誤答ファイルを読み書きできませんでした。"), std::string::npos) << message;
  EXPECT_NE(message.find("ファイルにアクセスできません"), std::string::npos) << message;

  std::filesystem::remove("HDATA");
  ASSERT_EQ(appendWrongAnswer(), std::nullopt);
  EXPECT_EQ(fileBytes("HDATA").size(), 14u);
}

// A pupil's file that another PC or program keeps locked past the wait: the
// pupil is told so, on the screen's rows, and may try again.
TEST_F(WrongAnswerFile, AFileHeldElsewhereSaysWhoHoldsIt) {
  writeFile("HDATA", {});
  const int other = ::open("HDATA", O_RDWR);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
  setLockWaitLimit(50);
  setDisplayMode(2);
  const std::string message = failedAppendMessage();
  ::close(other);
  const std::string inUse = RuntimeMessage::FileInUse;
  EXPECT_NE(message.find(inUse), std::string::npos) << message;
  EXPECT_LT(utf8ToSjis(inUse).size(), static_cast<size_t>(TextColumns));  // one byte a cell
  EXPECT_EQ(appendWrongAnswer(), std::nullopt);
}

// A link named as the learner's file would send the records anywhere the user
// may write: it is a file failure, and the file it points to stays as it was.
TEST_F(WrongAnswerFile, ALinkInPlaceOfTheFileIsAFailure) {
  writeFile("elsewhere", recordBytes("1995-04-01", 500, 123));
  std::filesystem::create_symlink("elsewhere", "HDATA");
  const std::string message = failedAppendMessage();
  EXPECT_NE(message.find("ファイルにアクセスできません"), std::string::npos) << message;
  EXPECT_EQ(fileBytes("elsewhere"), recordBytes("1995-04-01", 500, 123));
}

}  // namespace
