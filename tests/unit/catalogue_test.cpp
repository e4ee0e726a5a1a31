// Reading the tape catalogues: names and sizes from fixed columns, the match rules, and lines of
// every shape a sysop's editor or a careless script may leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "door/catalogue/catalogue_search.hpp"
#include "door/catalogue/name_pattern.hpp"
#include "door/catalogue/text_lines.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "platform/letter_case.hpp"

namespace tardex {
namespace {

// A catalogue line in the fixed columns: name 1-8, blank, extension 10-12, size 13-23, rest.
std::string Line(const std::string& name, const std::string& ext, const std::string& size,
                 const std::string& rest = "  03-14-94  Remarks") {
  std::string line = name + std::string(8 - name.size(), ' ') + ' ' + ext + std::string(3 - ext.size(), ' ');
  return line + std::string(11 - size.size(), ' ') + size + rest;
}

TEST(CatalogueLine, NameSizeAndMatch) {
  const struct {
    std::string line;
    std::string name;  // as the line gives it
    std::string size;
    std::string typed;  // what a caller types
    bool matches;
  } cases[] = {
      {Line("GAMES", "ZIP", "12345"), "GAMES.ZIP", "12345", "GAMES.ZIP", true},
      {Line("GAMES", "ZIP", "12345"), "GAMES.ZIP", "12345", "games.zip", true},
      {Line("games", "zip", "1"), "games.zip", "1", "GaMeS.ZiP", true},
      // An entry without extension is named without a dot, and found with one or without.
      {Line("README", "", "812"), "README", "812", "README.", true},
      {Line("README", "", "812"), "README", "812", "readme", true},
      {Line("README", "", "812"), "README", "812", "README..", false},
      {Line("README", "", "812"), "README", "812", "READM", false},
      {Line("README", "", "812"), "README", "812", "README.T", false},
      {Line("COW SAY", "", "1"), "COWSAY", "1", "cowsay", true},
      {Line("A.", "", "1"), "A.", "1", "A.", true},
      {Line("A.", "", "1"), "A.", "1", "A..", true},
      // Blanks inside the name columns are dropped.
      {"MY FILE  TXT       100", "MYFILE.TXT", "100", "MYFILE.TXT", true},
      {"MY FILE  TXT       100", "MYFILE.TXT", "100", "MY FILE.TXT", false},
      {"  LEAD   A B  9", "LEAD.AB", "9", "LEAD.AB", true},
      // Blanks the caller typed are kept, so they prevent a match.
      {Line("GAMES", "ZIP", "1"), "GAMES.ZIP", "1", " GAMES.ZIP", false},
      {Line("GAMES", "ZIP", "1"), "GAMES.ZIP", "1", "GAMES.ZIP ", false},
      {Line("GAMES", "ZIP", "1"), "GAMES.ZIP", "1", "GAMES.ZI", false},
      {Line("GAMES", "ZIP", "1"), "GAMES.ZIP", "1", "GAMES.ZIPX", false},
      {Line("GAMES", "ZIP", "1"), "GAMES.ZIP", "1", "GAMES", false},
      // The size goes on as its characters stand: separators, two zeros, signs and letters.
      {Line("BIG", "ARC", "1,234,567"), "BIG.ARC", "1,234,567", "big.arc", true},
      {Line("EMPTY", "TXT", "0"), "EMPTY.TXT", "0", "EMPTY.TXT", true},
      {Line("ZEROS", "TXT", "00"), "ZEROS.TXT", "00", "ZEROS.TXT", true},
      {"X        Y    1 2 3 45678", "X.Y", "123456", "X.Y", true},
      // Column 9 is not part of the name, whatever it holds; nothing from column 24 on counts.
      {"ABCDEFGHIJKL99999999999MORE", "ABCDEFGH.JKL", "99999999999", "ABCDEFGH.JKL", true},
      {"ABCDEFGHIJKL99999999999MORE", "ABCDEFGH.JKL", "99999999999", "ABCDEFGHI.JKL", false},
      // Short lines give only what their columns hold.
      {"", ".", "", ".", true},
      {"", ".", "", "", false},
      {"         ", ".", "", "", false},
      {"SHORT", "SHORT", "", "short.", true},
      {"SHORT", "SHORT", "", "short", true},
      {"NINE     E", "NINE.E", "", "NINE.E", true},
      // Headings and totals are read like any line and match only a caller who types their name.
      {"FILENAME EXT       SIZE DATE", "FILENAME.EXT", "SIZE", "filename.ext", true},
      {"Total: 42 files, 1234567 bytes", "Total:4.fi", "les,123456", "TOTAL:4.FI", true},
      // Tabs and bytes above 127 are content; only a-z change case.
      {"TAB\tNAME TXT  5", "TAB\tNAME.TXT", "5", "tab\tname.txt", true},
      {"\x82t\xe9      ZIP    7", "\x82t\xe9.ZIP", "7", "\x82T\xe9.zip", true},
      {"\x82t\xe9      ZIP    7", "\x82t\xe9.ZIP", "7", "\x90T\xe9.zip", false},
      // A dot inside the name columns is one more character.
      {"A.B      C         1", "A.B.C", "1", "A.B.C", true},
      {"A.B      C         1", "A.B.C", "1", "A.BC", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\", typed \"" + c.typed + "\"");
    EXPECT_EQ(CatalogueName(c.line), c.name);
    EXPECT_EQ(CatalogueSize(c.line), c.size);
    EXPECT_EQ(NameMatches(c.line, UpperCase(c.typed)), c.matches);
    // The quick comparison agrees with building the name and comparing it, with its dot too
    // where the line's name has none of its own.
    const std::string name = UpperCase(CatalogueName(c.line)), typed = UpperCase(c.typed);
    const auto blank = [&](std::size_t from, std::size_t to) {
      return c.line.size() <= from || c.line.substr(from, to - from).find_first_not_of(' ') == std::string::npos;
    };
    const bool bare = blank(9, 12) && !blank(0, 8);
    EXPECT_EQ(typed == name || (bare && typed == name + "."), c.matches);
    // A name that some line gives is never turned away before the catalogue is read.
    EXPECT_TRUE(CouldBeCatalogueName(UpperCase(CatalogueName(c.line))));
  }
}

TEST(CatalogueLine, NamesNoLineCanGive) {
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {"README", true},          // a name without an extension
      {"ABCDEFGH", true},
      {"ABCDEFGHI", false},      // nine, and no dot
      {"MY FILE.TXT", false},    // a blank
      {"ABCDEFGHI.ZIP", false},  // nine before the dot
      {"ABCD.ZIPX", false},      // four after it, nine in all
      {"ABC.ZIPX", true},        // eight in all: the name columns alone may hold them
      {"ABCDEFG.H.AB", false},   // no dot with both sides short enough
      {std::string(250, 'A') + "\x7f\xff.ZIP", false},
      {".", true},
      {"ABCDEFGH.ZIP", true},
      {"ABCDEFGH.A.B", true},  // the extension columns hold "A.B"
      {"A.B.C", true},
  };
  for (const auto& [name, possible] : cases)
    EXPECT_EQ(CouldBeCatalogueName(name), possible) << '"' << name << '"';
}

struct CatalogueFileTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/tardex-catalogue-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + dir + "'";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::vector<std::string> ReadAll(const std::string& path, std::size_t width, std::size_t block) {
    TextLineReader reader(path, width, block);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line)) lines.emplace_back(line);
    return lines;
  }
};

TEST_F(CatalogueFileTest, LinesOfEveryShapeAcrossBlocks) {
  const std::string long_line = "LONGNAMEXLNG" + std::string(5000, 'x') + "\r";
  const std::string content = "CRLF\r\nLF\n\r\n\nTAB\tX\r\n" + long_line + "\n\xff\xfe\r\r\nLAST\r";
  const std::vector<std::string> expected = {"CRLF",       "LF",  "", "", "TAB\tX", long_line.substr(0, 23),
                                             "\xff\xfe\r", "LAST"};
  const std::string path = Write("shapes.txt", content);
  // Blocks smaller than the long line, than most lines, and larger than the whole file.
  for (std::size_t block :
       {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1000}, std::size_t{1 << 20}})
    EXPECT_EQ(ReadAll(path, kCatalogueColumns, block), expected) << "block " << block;
  // A long last line without a line end, and a file without lines.
  const std::string tail = Write("tail.txt", "A\n" + std::string(3000, 'B'));
  EXPECT_EQ(ReadAll(tail, 4, 64), (std::vector<std::string>{"A", "BBBB"}));
  EXPECT_TRUE(ReadAll(Write("empty.txt", ""), 10, 64).empty());
  EXPECT_EQ(ReadAll(Write("lf.txt", "\n"), 10, 64), std::vector<std::string>{""});
}

// Passing over the lines of no interest must hand out exactly the lines a line-by-line reading
// would keep, wherever the blocks happen to end and wherever an end-of-file mark stands.
TEST_F(CatalogueFileTest, LinesPickedByTheirFirstByteAreTheLinesReadOneByOne) {
  std::uint32_t state = 12345;
  auto random = [&state](std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  const std::string alphabet = "  aA.\r\t\xffGz";
  std::string content;
  for (int i = 0; i < 3000; ++i) {
    const std::uint32_t length = random(10) == 0 ? 700 + random(2000) : random(90);
    for (std::uint32_t j = 0; j < length; ++j) content += alphabet[random(alphabet.size())];
    if (i < 2999 || random(2)) content += random(3) ? "\r\n" : "\n";
  }
  const std::size_t late_line_start = content.find('\n', content.size() * 9 / 10) + 1;
  const std::vector<std::string> texts = {
      content,
      content.substr(0, content.size() * 3 / 4) + '\x1a' + content.substr(content.size() * 3 / 4),
      content.substr(0, late_line_start) + '\x1a' + content.substr(late_line_start),
      content.substr(0, late_line_start) + "A\x1a" + content.substr(late_line_start),
  };
  for (std::size_t t = 0; t < texts.size(); ++t) {
    const std::string path = Write("random.txt", texts[t]);
    // The lines as they stand before the first mark, each with its line end.
    const std::string text = texts[t].substr(0, texts[t].find('\x1a'));
    std::vector<std::string> raw_lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t lf = text.find('\n', at);
      const std::size_t next = lf == std::string::npos ? text.size() : lf + 1;
      raw_lines.push_back(text.substr(at, next - at));
      at = next;
    }
    for (const std::string& firsts : {std::string("Aa "), std::string(".\r\n "), std::string("z"),
                                      std::string(""), std::string("\xff"), std::string("Aa.\t \r")}) {
      std::vector<std::string> expected;
      for (const auto& raw : raw_lines) {
        if (firsts.find(raw[0]) == std::string::npos) continue;
        std::string line = raw.substr(0, raw.find('\n'));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        expected.push_back(line.substr(0, kCatalogueColumns));
      }
      const LineStartFinder finder(firsts);
      for (std::size_t block :
           {std::size_t{48}, std::size_t{61}, std::size_t{100}, std::size_t{4096}, std::size_t{1 << 20}}) {
        TextLineReader reader(path, kCatalogueColumns, block);
        std::vector<std::string> picked;
        std::string_view line;
        while (reader.NextStartingWith(finder, line)) picked.emplace_back(line);
        EXPECT_EQ(picked, expected) << "text " << t << ", firsts \"" << firsts << "\", block " << block;
      }
    }
  }
}

TEST_F(CatalogueFileTest, TheFirstMatchingLineWins) {
  const std::string path =
      Write("TLIST1.TXT", Line("OTHER", "ZIP", "1") + "\r\n" + Line("dup", "zip", "111") + "\r\n" +
                              Line("DUP", "ZIP", "222") + "\r\n" + Line("NOEOL", "TXT", "333"));
  const auto first = SearchCatalogue(path, "DUP.ZIP");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->FileName, "dup.zip");
  EXPECT_EQ(first->SizeText, "111");
  const auto last = SearchCatalogue(path, "noeol.txt");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->SizeText, "333");
  EXPECT_FALSE(SearchCatalogue(path, "MISSING.ZIP"));
  EXPECT_FALSE(SearchCatalogue(path, ""));
  // A typed name of 255 characters with bytes the caller's keyboard can send is only a miss.
  EXPECT_FALSE(SearchCatalogue(path, std::string(250, 'A') + "\x7f\xff.ZIP"));
}

TEST_F(CatalogueFileTest, ADosEndOfFileMarkEndsTheList) {
  const std::string path = Write("dos.txt",
                                 "ONE\r\nTWO\r\n\x1a"
                                 "GHOST\r\n");
  for (std::size_t block : {std::size_t{1}, std::size_t{5}, std::size_t{1000}})
    EXPECT_EQ(ReadAll(path, 10, block), (std::vector<std::string>{"ONE", "TWO"})) << "block " << block;
  EXPECT_EQ(ReadAll(Write("mark.txt", "\x1a"), 10, 64), std::vector<std::string>{});
  const std::string catalogue =
      Write("TLIST2.TXT", Line("A", "ZIP", "1") + "\r\n\x1a" + Line("B", "ZIP", "2"));
  EXPECT_FALSE(SearchCatalogue(catalogue, "B.ZIP"));
  // Wherever the mark falls in a block (its last byte included), and at a line's start or inside it.
  const LineStartFinder a_lines("A");
  for (const char* before_mark : {"", "\n"})
    for (std::size_t k = 0; k < 100; ++k) {
      const std::string path = Write("marked.txt", "A1\n" + std::string(k, 'x') + before_mark + "\x1a\nA2\n");
      TextLineReader reader(path, kCatalogueColumns, 48);
      std::vector<std::string> picked;
      std::string_view line;
      while (reader.NextStartingWith(a_lines, line)) picked.emplace_back(line);
      EXPECT_EQ(picked, std::vector<std::string>{"A1"}) << k << " bytes before the mark";
    }
}

// The finder takes a check's second bytes a first byte at a time: they must be what the check
// says of each pair, for names and literal starts of letters, digits, dots, bytes next to the
// letters and bytes from 0x80 up, and for the empty start a pattern such as *.ZIP has.
TEST(LineStartChecks, SecondBytesAreWhatTheCheckSaysOfEachPair) {
  auto agree = [](const LineStartCheck& check, const std::string& name) {
    for (int first = 0; first < 256; ++first) {
      const LineStartCheck::Seconds seconds = check.SecondsAfter(static_cast<char>(first));
      for (int second = 0; second < 256; ++second) {
        const char start[2] = {static_cast<char>(first), static_cast<char>(second)};
        const bool let_through = (seconds[second >> 6] >> (second & 63)) & 1;
        if (let_through != check.MayBeWanted(std::string_view(start, 2))) {
          ADD_FAILURE() << "\"" << name << "\" after byte " << first << ", byte " << second;
          return;
        }
      }
    }
  };
  for (const std::string name : {"DEMO.ZIP", "A", "AZ", ".", "..", "1@", "[`", "\xc7\xe7", "E.", ""}) {
    agree(NameStart(name), name);
    agree(NameStart(name, NameStart::Ends::Open), name);
  }
}

TEST_F(CatalogueFileTest, ACatalogueThatCannotBeReadIsAFileError) {
  EXPECT_THROW(SearchCatalogue(dir + "/NOSUCH.TXT", "A.B"), RunError);
  try {
    SearchCatalogue(dir, "A.B");  // a folder opens but cannot be read
    ADD_FAILURE() << "a folder was read as a catalogue";
  } catch (const RunError& error) {
    EXPECT_EQ(error.Code, kBadFileName);
  }
  // A name that no line can give is not searched for, but the catalogue must still be readable.
  EXPECT_THROW(SearchCatalogue(dir + "/NOSUCH.TXT", ""), RunError);
  EXPECT_THROW(SearchCatalogue(dir, ""), RunError);
}

TEST(TapeEntryTest, TakesTheAreaOfTheCatalogue) {
  DoorSettings settings;
  settings.Areas[3] = AreaSettings{"Pictures", "50", "C:\\PICS", "3"};
  const TapeEntry entry = MakeTapeEntry(CatalogueMatch{"SUNSET.GIF", "2,048"}, 3, settings, "sunset.gif");
  EXPECT_EQ(entry.FileName, "SUNSET.GIF");
  EXPECT_EQ(entry.SizeText, "2,048");
  EXPECT_EQ(entry.CatalogueNumber, 3);
  EXPECT_EQ(entry.RestorePath, "C:\\PICS");
  EXPECT_EQ(entry.Volume, "3");
  EXPECT_EQ(entry.RequestedName, "sunset.gif");
  EXPECT_EQ(CatalogueFile(3), "TLIST3.TXT");
}

}  // namespace
}  // namespace tardex
