// /new at the file prompt: which answers ask for it, the days they count back, and the files of
// tardex.new that are new, newest first, in the areas the caller may enter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "door/catalogue/file_finder.hpp"
#include "door/catalogue/new_files.hpp"
#include "formats/first_seen.hpp"

namespace tardex {
namespace {

// These tests take /new a step at a time: whether an answer asks for it, how many days it names,
// the moment those days reach back to, and the files seen since then. The first three steps are
// plain functions tested on tables of answers and fixed clock readings. The last reads a
// tardex.new that the fixture writes into a temporary folder, and fills a WordFinds with a capped
// list and a full total.
TEST(NewFilesAsk, IsSlashNewAloneOrWithACount) {
  const struct {
    const char* answer;
    bool asks;
  } cases[] = {
      {"/new", true},   {"/NEW", true},    {"/New 30", true}, {"/new  7 ", true}, {"/new x", true},
      {"/new\t3", true}, {"/ new", false}, {"/news", false},  {"/newer 3", false}, {"new", false},
      {"/ne", false},   {"", false},
  };
  // An answer such as "/new x" still counts as asking, so that NewFilesDays can refuse its count
  // with a fault.
  for (const auto& c : cases) EXPECT_EQ(IsNewFilesAsk(c.answer), c.asks) << c.answer;
}

TEST(NewFilesAsk, CountsOneToNineThousandNineHundredNinetyNineDays) {
  const struct {
    const char* answer;
    // The two layers differ: an empty outer value means the count was refused, while an outer
    // value holding an empty one means no count was given, which is valid.
    std::optional<std::optional<int>> days;
  } cases[] = {
      {"/new", std::optional<int>()},
      {"/new   ", std::optional<int>()},
      {"/new 1", 1},
      {"/new 30", 30},
      {"/NEW 0030", 30},
      {"/new 9999", 9999},
      {"/new 0", std::nullopt},
      {"/new 10000", std::nullopt},
      {"/new -3", std::nullopt},
      {"/new 3 days", std::nullopt},
      {"/new x", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string fault;
    const auto days = NewFilesDays(c.answer, fault);
    EXPECT_EQ(days, c.days) << c.answer;
    // A fault is set exactly when the count is refused, so a caller may test either.
    EXPECT_EQ(fault.empty(), days.has_value()) << c.answer;
  }
}

TEST(NewFilesAsk, CountsFromThePreviousCallOrAWeekOnTheFirst) {
  const ClockReading now{2027, 1, 4, 12, 0, 0};
  const ClockReading previous{2026, 12, 30, 8, 15, 0};
  EXPECT_EQ(NewSince(std::nullopt, now, previous), SecondsOf(previous));
  // With no previous call, noon on 4 January 2027 gives noon on 28 December 2026.
  EXPECT_EQ(NewSince(std::nullopt, now, std::nullopt), SecondsOf(now) - 7 * 86400);
  // Thirty days back is noon on 5 December 2026, earlier than the previous call, which is ignored.
  EXPECT_EQ(NewSince(30, now, previous), SecondsOf(now) - 30 * 86400);  // the days given win
  // Only the difference is checked, so this does not depend on where SecondsOf starts counting.
  EXPECT_EQ(SecondsOf({1970, 1, 2, 0, 0, 0}) - SecondsOf({1970, 1, 1, 0, 0, 0}), 86400);
}

class NewFilesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tardex-new-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    path_ = dir_ + "/tardex.new";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The header has to come first, since FindNewFiles refuses a file that does not open as its own
  // kind. Each call replaces the whole file.
  void Write(const std::vector<FirstSeen>& lines) {
    std::ofstream out(path_, std::ios::binary);
    out << FirstSeenHeader();
    for (const auto& line : lines) out << FirstSeenLine(line);
  }
  // Joins area number and name, as in "2 LATER.GIF", so one comparison checks the order and the
  // area together.
  std::vector<std::string> Names(const WordFinds& finds) {
    std::vector<std::string> names;
    for (const auto& find : finds.Listed) names.push_back(std::to_string(find.AreaNumber) + " " + find.FileName);
    return names;
  }
  std::string dir_, path_;
};

TEST_F(NewFilesFile, ListsWhatCameSinceNewestFirstInTheAreasTheCallerEnters) {
  Write({{1, "OLD.ZIP", 1000, "V1", "old.zip", 10, 1},
         {1, "SAME.ZIP", 2000, "V1", "same.zip", 10, 1},
         {2, "LATER.GIF", 3000, "V2", "later.gif", 10, 1},
         {3, "LOCKED.ZIP", 4000, "V3", "locked.zip", 10, 1},
         {4, "FIRST.TXT", 2000, "V4", "first.txt", 10, 1}});
  // Indexed by area number, so slot 0 stands for no area here, and area 3 is the one closed to the
  // caller.
  const std::array<bool, 5> listed{false, true, true, false, true};
  WordFinds finds;
  std::string fault;
  ASSERT_EQ(FindNewFiles(path_, 2000, listed, finds, fault), NewFilesRead::Read) << fault;
  // The starting moment counts as new: both files seen at 2000 are in, after the one at 3000, and
  // keep their order in the file. OLD.ZIP at 1000 is too early.
  EXPECT_EQ(Names(finds), (std::vector<std::string>{"2 LATER.GIF", "1 SAME.ZIP", "4 FIRST.TXT"}));
  // LOCKED.ZIP is newest of all but is left out of the total too, so the count does not reveal it.
  EXPECT_EQ(finds.Total, 3);
  WordFinds none;
  ASSERT_EQ(FindNewFiles(path_, 5000, listed, none, fault), NewFilesRead::Read);
  EXPECT_EQ(none.Total, 0);
}

TEST_F(NewFilesFile, KeepsTheNewestOfManyAndCountsThemAll) {
  std::vector<FirstSeen> lines;
  // Times rise from 100 to 3099, so the newest files come last and a reader that stopped once its
  // list was full would keep the wrong ones.
  for (int i = 0; i < 3000; ++i) lines.push_back({1, "F" + std::to_string(i) + ".ZIP", 100 + i, "V", "f", 1, 1});
  Write(lines);
  WordFinds finds;
  std::string fault;
  ASSERT_EQ(FindNewFiles(path_, 0, {false, true, true, true, true}, finds, fault), NewFilesRead::Read);
  EXPECT_EQ(finds.Total, 3000);
  ASSERT_EQ(finds.Listed.size(), kListedMatches);
  EXPECT_EQ(finds.Listed.front().FileName, "F2999.ZIP");
  // The list runs down from F2999, so with kListedMatches entries its last is number 3000 less
  // that many.
  EXPECT_EQ(finds.Listed.back().FileName, "F" + std::to_string(3000 - kListedMatches) + ".ZIP");
}

TEST_F(NewFilesFile, AMissingFileIsNotKeptAndAnotherFileIsNamed) {
  WordFinds finds;
  std::string fault;
  EXPECT_EQ(FindNewFiles(path_, 0, {false, true, true, true, true}, finds, fault), NewFilesRead::NotKept);
  // The unnamed stream closes at the end of this statement, so the text is on file before the next
  // read.
  std::ofstream(path_) << "AREA1.LST is not this\n";
  EXPECT_EQ(FindNewFiles(path_, 0, {false, true, true, true, true}, finds, fault), NewFilesRead::Unreadable);
  EXPECT_NE(fault.find(path_), std::string::npos) << fault;
}

}  // namespace
}  // namespace tardex
