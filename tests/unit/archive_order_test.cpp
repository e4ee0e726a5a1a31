// The builder's bounded memory: files put in order through scratch files come out as they would
// from memory, and aliases counted per stem are the ones a book of every name would give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/dos_names.hpp"
#include "archive/entry_runs.hpp"
#include "archive/index_run.hpp"

namespace tardex::archive {
namespace {

namespace fs = std::filesystem;

// Makes a fresh folder for one test and removes it with all it holds at the end of the scope, also
// when an ASSERT returns early. If mkdtemp fails, path is empty, so a test has to check it before
// building paths from it.
struct TempFolder {
  TempFolder() {
    char tmpl[] = "/tmp/tardex-order-XXXXXX";
    path = ::mkdtemp(tmpl) ? tmpl : "";
  }
  ~TempFolder() {
    // The error_code overload reports a failure instead of throwing, since an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order, so they are sorted before a test
    // compares them.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string path;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Entries with names and paths that often tie, odd bytes, and now and then a long description.
std::vector<Entry> MixedEntries(std::size_t count) {
  std::vector<Entry> entries;
  unsigned seed = 12345;
  // The comma operator first stores the new seed and then yields a number from 0 to 999. The low
  // eight bits are shifted off because they repeat after short cycles in a generator of this kind.
  // The fixed starting seed gives the same entries on each run.
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 8) % 1000; };
  for (std::size_t i = 0; i < count; ++i) {
    Entry e;
    e.Name = next() % 3 == 0 ? "" : "N" + std::to_string(next() % 50) + ".TXT";
    // Only 7 * 40 = 280 different paths can come out, so a few thousand entries are bound to share
    // some. The bytes 01 and FF check that a scratch file takes control bytes and high bytes
    // unchanged.
    e.Path = "dir" + std::to_string(next() % 7) + "/f\x01\xff" + std::to_string(next() % 40);
    // About one entry in ten gets a description, of up to 999 * 20 = 19,980 bytes, which is more
    // by itself than the small budgets of the tests below.
    e.Inner = next() % 10 == 0 ? std::string(next() * 20, 'd') : "";
    e.Size = next() * 1000003ull;
    // The range is -500 to 499, so times before 1970 have to survive the way through a scratch
    // file too.
    e.ModTime = static_cast<std::int64_t>(next()) - 500;
    // The place is unique, so Same can tell apart two entries that tie in name and path.
    e.Place = i;
    // The comma keeps both assignments under the one condition, so LinkPlace is only set together
    // with Link.
    if (next() % 5 == 0) e.Link = "dir" + std::to_string(next() % 7) + "/linked", e.LinkPlace = next();
    entries.push_back(e);
  }
  return entries;
}

// Compares field by field, so that an entry which lost or changed a field in a scratch file does
// not pass for the one expected.
bool Same(const Entry& a, const Entry& b) {
  return a.Name == b.Name && a.Path == b.Path && a.Inner == b.Inner && a.Size == b.Size &&
         a.ModTime == b.ModTime && a.Place == b.Place && a.Link == b.Link &&
         a.LinkPlace == b.LinkPlace;
}

TEST(EntryRuns, SpilledRunsMergeBackInTheOrderOfASortInMemory) {
  // The budgets go from one that 3000 entries come nowhere near, through one that a single long
  // description exceeds, down to 1, which leaves no room for even one entry.
  for (const std::size_t budget : {std::size_t{1} << 30, std::size_t{3000}, std::size_t{1}}) {
    TempFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    SortBudget memory{budget, 0};
    std::vector<Entry> entries = MixedEntries(3000);
    // The expected order is taken from a copy made before the entries are moved into the runs, as
    // nothing can be relied on in them afterwards.
    std::vector<Entry> expected = entries;
    std::sort(expected.begin(), expected.end(), ByNameThenPath);
    std::vector<Entry> got;
    {
      // The runs live in a block of their own, so that they are gone before memory.Used is checked
      // below.
      EntryRuns runs(ByNameThenPath, memory, scratch.path);
      for (Entry& e : entries) runs.Add(std::move(e));
      EXPECT_TRUE(scratch.Names().empty()) << "a scratch file is unlinked as soon as it is made";
      EntryRuns::Merge({&runs}, [&](Entry& e) { got.push_back(std::move(e)); });
      // Asked only after the merge, so that a fault in reading the scratch files back counts as
      // well as one in writing them.
      EXPECT_FALSE(runs.Failed()) << runs.Fault();
    }
    ASSERT_EQ(got.size(), expected.size()) << "budget " << budget;
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(Same(got[i], expected[i])) << i;
    // What was charged to the shared budget must be given back in full; a remainder would shrink
    // the room of the next sort that uses it.
    EXPECT_EQ(memory.Used, 0u);
  }
}

TEST(EntryRuns, TwoLotsOfOneOrderMergeIntoOne) {
  TempFolder scratch;
  SortBudget memory{2000, 0};
  // The last argument marks the first lot as one whose entries arrive in order already. Both lots
  // draw on the same budget of 2000.
  EntryRuns in_order(ByPath, memory, scratch.path, true), any_order(ByPath, memory, scratch.path);
  std::vector<Entry> all = MixedEntries(800);
  std::sort(all.begin(), all.end(), ByPath);
  // Entries 0, 3, 6 and so on go to the first lot. Taken from a sorted list they are still sorted,
  // which keeps the promise made to that lot.
  for (std::size_t i = 0; i < all.size(); ++i) {
    Entry copy = all[i];
    (i % 3 == 0 ? in_order : any_order).Add(std::move(copy));
  }
  std::vector<Entry> got;
  EntryRuns::Merge({&in_order, &any_order}, [&](Entry& e) { got.push_back(e); });
  ASSERT_EQ(got.size(), all.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(Same(got[i], all[i])) << i;
}

TEST(EntryRuns, AFolderThatTakesNoScratchFileIsAFault) {
  // With a budget of 1 the first Add already has to turn to the folder, so the fault shows without
  // a merge.
  SortBudget memory{1, 0};
  EntryRuns runs(ByPath, memory, "/nonexistent/folder");
  runs.Add(Entry{"A.TXT", "a.txt", "", 1, 0, 0, "", 0});
  EXPECT_TRUE(runs.Failed());
  EXPECT_NE(runs.Fault().find("/nonexistent/folder"), std::string::npos) << runs.Fault();
}

// The aliases as a book of every name in use gives them, one name after another.
class EveryNameBook {
 public:
  void Take(const DosName& n) { taken_.insert(n.SearchName()); }
  std::string Alias(std::string_view long_name) {
    const DosName first = AliasBook().Alias(long_name);  // "~1" after the stem's first six letters
    // Cuts the number off again: "ABCDEF~1" gives the stem "ABCDEF".
    const std::string stem = first.Stem.substr(0, first.Stem.rfind('~'));
    // try_emplace leaves a count that is there already alone, so each pair of stem and extension
    // goes on from its last number. The reference stays valid because a map does not move its
    // elements.
    long& next = next_.try_emplace(stem + "." + first.Ext, 1).first->second;
    for (;; ++next) {
      const std::string tail = "~" + std::to_string(next);
      // The stem gives up letters so that the alias stays within eight: "~9" leaves six of them,
      // "~10" five, as in "ABCDE~10".
      const DosName alias{stem.substr(0, tail.size() < 8 ? 8 - tail.size() : 0) + tail, first.Ext};
      // The insertion is test and claim in one: it fails if a file's own name or an earlier alias
      // has the name, and the loop tries the next number.
      if (taken_.insert(alias.SearchName()).second) {
        // The return skips the loop's own increment, so the number just given out is passed here.
        ++next;
        return alias.Text();
      }
    }
  }

 private:
  std::set<std::string> taken_;
  std::map<std::string, long> next_;
};

TEST(Aliases, CountedPerStemAreTheOnesABookOfEveryNameGives) {
  // Stems that share five, four, three letters meet once their numbers reach 10, 100, 1000;
  // own names with a "~" stand in the way of some.
  const std::vector<std::string> stems = {"abcdefgh", "abcdexyz", "abcdeq",     "abcd",
                                          "abcxyzzy", "ab",       "a b c d e f"};
  const std::vector<std::string> owned = {"ABCDE~12.TXT", "ABCD~105.TXT", "AB~3.TXT", "ABCDEF~2.TXT",
                                          "ABC~1000.TXT"};
  // Both books must be told of the owned names before the first alias. With ABCDEF~2.TXT taken,
  // for example, the stem ABCDEF gets ~1 and then ~3.
  AliasBook counted;
  EveryNameBook every;
  for (const std::string& name : owned) {
    DosName own;
    ASSERT_TRUE(AsDosName(name, own));
    counted.Take(own);
    every.Take(own);
  }
  unsigned seed = 7;
  // Spread over seven stems, 8000 names come to some 1,100 for each, enough to reach numbers of
  // four digits, where stems are cut to three letters. The counter in each name keeps the long
  // names distinct.
  for (int i = 0; i < 8000; ++i) {
    seed = seed * 1103515245 + 12345;
    const std::string name = stems[(seed >> 10) % stems.size()] + " long " + std::to_string(i) + ".txt";
    ASSERT_EQ(counted.Alias(name).Text(), every.Alias(name)) << "alias " << i << " of " << name;
  }
}

// A folder volume of long names, names alike but for their case, FILES.BBS descriptions in
// two folders: put in order in scratch files, it gives the files it gives in memory.
TEST(IndexRun, FilesPutInOrderThroughScratchFilesAreTheSameBytes) {
  TempFolder board;
  const std::string volume = board.path + "/volume";
  for (const char* folder : {"/volume/a", "/volume/b", "/tape", "/out-memory", "/out-spilled"})
    fs::create_directories(board.path + folder);
  // Odd numbers go to folder a, even ones to b. Some names recur and are overwritten, so the 400
  // rounds leave 190 files: 80 FILE, 80 "Long file name", 26 "same prefix" and 4 readme files.
  // FILE0.ZIP is empty.
  for (int i = 0; i < 400; ++i) {
    const std::string folder = volume + (i % 2 ? "/a/" : "/b/");
    const std::string name = i % 5 == 0   ? "FILE" + std::to_string(i) + ".ZIP"
                             : i % 5 == 1 ? "readme.txt"
                             : i % 5 == 2 ? "Long file name " + std::to_string(i) + ".text"
                             : i % 5 == 3 ? "README.TXT"
                                          : "same prefix " + std::to_string(i % 13) + ".doc";
    std::ofstream(folder + name) << std::string(static_cast<std::size_t>(i), 'x');
  }
  // The files described must lie in the same folder as their FILES.BBS: 5 is odd and so in a, 2 is
  // even and so in b.
  std::ofstream(volume + "/a/FILES.BBS") << "README.TXT  The one to read first\r\nFILE5.ZIP Five\r\n";
  std::ofstream(volume + "/b/FILES.BBS") << "\"Long file name 2.text\" Two, long\r\n";
  // Volume 2 is a subfolder of volume 1, so the files in a are listed in area 1 and again in area
  // 3. Areas 2 and 4 get no volume at all.
  std::ofstream(board.path + "/tardex.vol") << "1 1 " << volume << "\n2 3 " << volume << "/a\n";
  std::ofstream cfg(board.path + "/tardex.cfg");
  for (const char* line : {"Bench", ".", "-", "-", "-", "Pat", "Operator", "NO", "tape", ".", ".", "WILDCAT",
                           "One,0,r,1", "Two,0,r,2", "Three,0,r,3", "Four,0,r,4"})
    cfg << line << "\r\n";
  // Closed by hand because the stream lives to the end of the test, and lines still in its buffer
  // would be missing when RunIndex reads the file.
  cfg.close();

  std::vector<std::string> texts[2];
  int side = 0;
  // The same board is indexed twice, first with 4 MB for sorting and then with 1500 bytes, which
  // the entries of this many files overrun.
  for (const std::size_t memory : {std::size_t{4} << 20, std::size_t{1500}}) {
    IndexOptions options;
    options.Table = board.path + "/tardex.vol";
    options.Config = board.path + "/tardex.cfg";
    // Each run has its own output folder, so the second finds no map or list of the first and is a
    // first run as well.
    options.Output = board.path + (side == 0 ? "/out-memory" : "/out-spilled");
    options.Map = options.Output + "/tardex.map";
    options.SortMemory = memory;
    options.Now = 4102444800;  // 2100: every file of a first run is first seen on its own date
    std::vector<std::string> summary, report;
    ASSERT_EQ(RunIndex(options, summary, report), kIndexDone) << (report.empty() ? "" : report[0]);
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(options.Output))
      written.push_back(e.path().filename().string());
    // In byte order capitals come before small letters, which puts the two tardex files last in
    // the expected list. Areas without a volume still get their files.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written,
              (std::vector<std::string>{"AREA1.LST", "AREA2.LST", "AREA3.LST", "AREA4.LST", "TLIST1.TXT",
                                        "TLIST2.TXT", "TLIST3.TXT", "TLIST4.TXT", "tardex.map",
                                        "tardex.new"}))
        << "no scratch file is left behind";
    // The order here fixes the indexes used below: 0 is AREA1.LST and 2 is TLIST1.TXT.
    for (const char* name : {"/AREA1.LST", "/AREA3.LST", "/TLIST1.TXT", "/TLIST3.TXT", "/tardex.map", "/tardex.new"})
      texts[side].push_back(Contents(options.Output + name));
    ++side;
  }
  // These two lines make sure that the descriptions and aliases got into the files, as two runs
  // that both left them out would also be equal.
  EXPECT_NE(texts[0][0].find("The one to read first"), std::string::npos);
  EXPECT_NE(texts[0][2].find("LONGFI~1 TEX"), std::string::npos);
  for (std::size_t i = 0; i < texts[0].size(); ++i) EXPECT_EQ(texts[0][i], texts[1][i]) << "file " << i;
}

}  // namespace
}  // namespace tardex::archive
