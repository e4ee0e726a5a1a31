// When each file came onto the board: tardex.new's lines, and the moments tardex-index keeps for
// them from one rebuild to the next.
#include "formats/first_seen.hpp"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive/index_run.hpp"

namespace tardex {
namespace {

namespace fs = std::filesystem;

TEST(FirstSeenLine, GivesBackWhatItWroteWhateverBytesTheNamesHold) {
  const FirstSeen line{3, "SUNSET~1.GIF", 1798950000, "vol 5", "pics/tab\there\nand 100%\x7f", 88304, -86400};
  const std::string text = FirstSeenLine(line);
  EXPECT_EQ(text,
            "3\tSUNSET~1.GIF\t1798950000\t2027-01-03T04:20:00Z\tvol 5\tpics/tab%09here%0Aand 100%25%7F\t"
            "88304\t-86400\n");
  const auto back = ParseFirstSeenLine(text.substr(0, text.size() - 1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Area, 3);
  EXPECT_EQ(back->Name, "SUNSET~1.GIF");
  EXPECT_EQ(back->Moment, 1798950000);
  EXPECT_EQ(back->Volume, "vol 5");
  EXPECT_EQ(back->Path, line.Path);
  EXPECT_EQ(back->Size, 88304u);
  EXPECT_EQ(back->Date, -86400);
}

TEST(FirstSeenLine, ALineOfNoFileIsNone) {
  for (const char* bad :
       {"", "1\tA.TXT\t5\tx\t1\ta.txt\t3",  // a field short
        "5\tA.TXT\t5\tx\t1\ta.txt\t3\t0",   // no such area
        "1\tA.TXT\tsoon\tx\t1\ta.txt\t3\t0", "1\tA.TXT\t5\tx\t1\ta.txt\t-3\t0", "1\t\t5\tx\t1\ta.txt\t3\t0",
        "1\tA.TXT\t5\tx\t1\t\t3\t0", "1\tA.TXT\t5\tx\t1\ta.txt\t3\t0\textra"})
    EXPECT_FALSE(ParseFirstSeenLine(bad)) << bad;
  EXPECT_TRUE(ParseFirstSeenLine("1\tA.TXT\t5\t-\t1\ta.txt\t3\t0\r"));  // the readable form is not read
}

// A board whose volumes are folders: each step of the table below changes them and rebuilds.
struct Board {
  Board() {
    char tmpl[] = "/tmp/tardex-first-seen-XXXXXX";
    root = ::mkdtemp(tmpl) ? tmpl : "";
    fs::create_directories(root + "/tape");
    std::ofstream cfg(root + "/tardex.cfg");
    for (const char* line : {"Board", ".", "-", "-", "-", "Pat", "Operator", "NO", "tape", ".", ".",
                             "WILDCAT", "One,0,r,1", "Two,0,r,2", "Three,0,r,3", "Four,0,r,4"})
      cfg << line << "\r\n";
  }
  ~Board() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Put(const std::string& path, const std::string& data, std::int64_t date) {
    const std::string at = root + "/" + path;
    fs::create_directories(fs::path(at).parent_path());
    std::ofstream(at, std::ios::binary) << data;
    const timeval times[2] = {{static_cast<time_t>(date), 0}, {static_cast<time_t>(date), 0}};
    ::utimes(at.c_str(), times);
  }
  void Table(const std::string& lines) { std::ofstream(root + "/tardex.vol") << lines; }
  int Index(std::int64_t now, std::size_t memory, std::vector<std::string>& report) {
    archive::IndexOptions options;
    options.Table = root + "/tardex.vol";
    options.Config = root + "/tardex.cfg";
    options.Output = root;
    options.Map = root + "/tape/tardex.map";
    options.Now = now;
    options.SortMemory = memory;
    options.Jobs = 1;
    std::vector<std::string> summary;
    return archive::RunIndex(options, summary, report);
  }
  // The moments of tardex.new by the volume and the path, as "NAME area moment".
  std::map<std::string, std::string> Moments() const {
    std::map<std::string, std::string> moments;
    FirstSeenReader reader(root + "/tardex.new");
    EXPECT_EQ(reader.Opened(), FirstSeenReader::State::Open);
    for (FirstSeen line; reader.Next(line);)
      moments[line.Volume + ":" + line.Path] =
          line.Name + " " + std::to_string(line.Area) + " " + std::to_string(line.Moment);
    EXPECT_EQ(reader.PassedOver(), 0u);
    return moments;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(root + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string root;
};

constexpr std::int64_t kOld = 752241600;    // 11-02-93, the date of the files put on the volumes
constexpr std::int64_t kRun1 = 1798000000;  // the runs' moments, one after the other
constexpr std::int64_t kRun2 = kRun1 + 86400, kRun3 = kRun2 + 86400, kRun4 = kRun3 + 86400;

struct Rebuild {
  const char* what;
  std::int64_t now;
  std::vector<std::pair<std::string, std::string>> put;  // path under the board: data
  std::vector<std::string> remove;
  std::string table;
  std::map<std::string, std::string> moments;  // what tardex.new holds after the run
};

class FirstSeenRebuilds : public testing::TestWithParam<std::size_t> {};

// Every step rebuilds the board; the memory of the sort is plenty or so little that every file
// goes through scratch files, and the moments are the same.
TEST_P(FirstSeenRebuilds, AreKeptForTheSameFileAndTheRunsForANewOne) {
  const std::string t1 = std::to_string(kRun1), t2 = std::to_string(kRun2), t3 = std::to_string(kRun3),
                    t4 = std::to_string(kRun4), old = std::to_string(kOld);
  const std::vector<Rebuild> steps = {
      {"the first run: no moment is known, each file is first seen on its own date",
       kRun1,
       {{"v1/a.txt", "a"}, {"v1/b.txt", "b"}, {"v1/sub/Long name.gif", "gif"}},
       {},
       "1 1 v1\n",
       {{"1:a.txt", "A.TXT 1 " + old},
        {"1:b.txt", "B.TXT 1 " + old},
        {"1:sub/Long name.gif", "LONGNA~1.GIF 1 " + old}}},
      {"a volume added: its files are the run's, the others keep theirs",
       kRun2,
       {{"v2/c.txt", "c"}, {"v2/a.txt", "another a"}},
       {},
       "1 1 v1\n2 3 v2\n",
       {{"1:a.txt", "A.TXT 1 " + old},
        {"1:b.txt", "B.TXT 1 " + old},
        {"1:sub/Long name.gif", "LONGNA~1.GIF 1 " + old},
        {"2:a.txt", "A~1.TXT 3 " + t2},
        {"2:c.txt", "C.TXT 3 " + t2}}},
      {"a file gone, a member changed (a new size), the volumes in another order and area",
       kRun3,
       {{"v1/a.txt", "a, longer now"}},
       {"v1/b.txt"},
       "2 3 v2\n1 2 v1\n",
       {{"1:a.txt", "A~1.TXT 2 " + t3},
        {"1:sub/Long name.gif", "LONGNA~1.GIF 2 " + old},
        {"2:a.txt", "A.TXT 3 " + t2},
        {"2:c.txt", "C.TXT 3 " + t2}}},
      {"the gone file back: it came onto the board again",
       kRun4,
       {{"v1/b.txt", "b"}},
       {},
       "2 3 v2\n1 2 v1\n",
       {{"1:a.txt", "A~1.TXT 2 " + t3},
        {"1:b.txt", "B.TXT 2 " + t4},
        {"1:sub/Long name.gif", "LONGNA~1.GIF 2 " + old},
        {"2:a.txt", "A.TXT 3 " + t2},
        {"2:c.txt", "C.TXT 3 " + t2}}},
  };
  Board board;
  for (const Rebuild& step : steps) {
    for (const auto& [path, data] : step.put) board.Put(path, data, kOld);
    for (const std::string& path : step.remove) fs::remove(board.root + "/" + path);
    board.Table(step.table);
    std::vector<std::string> report;
    ASSERT_EQ(board.Index(step.now, GetParam(), report), archive::kIndexDone)
        << step.what << ": " << (report.empty() ? "" : report[0]);
    EXPECT_EQ(board.Moments(), step.moments) << step.what;
  }
  // The catalogue's date column stays the file's own.
  EXPECT_NE(board.Read("TLIST2.TXT").find("B        TXT          1  11-02-93  vol 1  b.txt\r\n"),
            std::string::npos)
      << board.Read("TLIST2.TXT");
}

INSTANTIATE_TEST_SUITE_P(Memory, FirstSeenRebuilds, testing::Values(std::size_t{4} << 20, std::size_t{1}));

TEST(FirstSeenMoments, OnAFirstRunAreNoLaterThanTheRunNorBefore1970) {
  Board board;
  board.Put("v1/future.txt", "f", kRun1 + 1000);
  board.Put("v1/ancient.txt", "a", -1000);
  board.Table("1 1 v1\n");
  std::vector<std::string> report;
  ASSERT_EQ(board.Index(kRun1, 4 << 20, report), archive::kIndexDone);
  EXPECT_EQ(board.Moments(),
            (std::map<std::string, std::string>{{"1:ancient.txt", "ANCIENT.TXT 1 0"},
                                                {"1:future.txt", "FUTURE.TXT 1 " + std::to_string(kRun1)}}));
}

// A previous file that is not one, or has lines that are not: said, the exit status 1, and what
// it still gives is kept.
TEST(FirstSeenMoments, APreviousFileThatCannotBeReadIsSaidAndTheRunStillBuilds) {
  Board board;
  board.Put("v1/a.txt", "a", kOld);
  board.Put("v1/b.txt", "b", kOld);
  board.Table("1 1 v1\n");
  std::ofstream(board.root + "/tardex.new") << "A.TXT was new once\n";
  std::vector<std::string> report;
  ASSERT_EQ(board.Index(kRun1, 4 << 20, report), archive::kIndexSkipped);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_NE(report[0].find("tardex.new: its first line is not"), std::string::npos) << report[0];
  const std::string old = std::to_string(kOld);
  EXPECT_EQ(board.Moments(), (std::map<std::string, std::string>{{"1:a.txt", "A.TXT 1 " + old},
                                                                 {"1:b.txt", "B.TXT 1 " + old}}));

  // A damaged line: its file is taken as new, the other keeps its moment.
  std::string text = board.Read("tardex.new");
  text.replace(text.find("A.TXT\t"), 6, "A.TXT\tbroken\t");
  std::ofstream(board.root + "/tardex.new") << text;
  report.clear();
  ASSERT_EQ(board.Index(kRun2, 4 << 20, report), archive::kIndexSkipped);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_NE(report[0].find("1 line of no file passed over"), std::string::npos) << report[0];
  EXPECT_EQ(board.Moments(),
            (std::map<std::string, std::string>{{"1:a.txt", "A.TXT 1 " + std::to_string(kRun2)},
                                                {"1:b.txt", "B.TXT 1 " + old}}));
}

}  // namespace
}  // namespace tardex
