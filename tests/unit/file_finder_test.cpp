// Finding files by a wildcard name or by words: the DOS rules of `*` and `?` against the names
// catalogue lines give, and the passes over catalogues and area lists that collect the matches.
#include "door/catalogue/file_finder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "door/catalogue/entry_columns.hpp"
#include "door/catalogue/name_pattern.hpp"

namespace tardex {
namespace {

// A catalogue line in the fixed columns: name 1-8, blank, extension 10-12, size 13-23, rest.
std::string Line(const std::string& name, const std::string& ext, const std::string& size = "1234") {
  std::string line = name + std::string(8 - name.size(), ' ') + ' ' + ext + std::string(3 - ext.size(), ' ');
  return line + std::string(11 - size.size(), ' ') + size + "  03-14-94  10:12p";
}

TEST(NamePattern, MatchesCatalogueLinesByTheDosRules) {
  const struct {
    const char* pattern;
    std::string line;
    bool matches;
  } cases[] = {
      // `*` takes the rest of its part, or any run of it; never across the dot.
      {"*.ZIP", Line("STARFALL", "ZIP"), true},
      {"*.ZIP", Line("STARFALL", "ARJ"), false},
      {"*.ZI", "STARFALL ZIPX     99", false},  // column 13 is the size's, not the extension's
      {"STAR*", Line("STARFALL", "ZIP"), true},
      {"STAR*", Line("STAR", "ZIP"), true},
      {"STAR*", Line("MEGASTAR", "ZIP"), false},
      {"*STAR*", Line("MEGASTAR", "ZIP"), true},
      {"*FALL.ZIP", Line("STARFALL", "ZIP"), true},
      {"S*L.ZIP", Line("STARFALL", "ZIP"), true},
      {"S*L.ZIP", Line("STARFALS", "ZIP"), false},
      {"*", Line("ANYTHING", "EXE"), true},
      {"*.*", Line("ANYTHING", "EXE"), true},
      {"ST*.Z*", Line("STARFALL", "ZIP"), true},
      {"*.*P", Line("STARFALL", "ZIP"), true},
      // `?` takes one character, or none at the end of its part.
      {"CHESS??.*", Line("CHESS40", "ZIP"), true},
      {"CHESS??.*", Line("CHESS4", "ZIP"), true},
      {"CHESS??.*", Line("CHESS", "ZIP"), true},
      {"CHESS??.*", Line("CHESS400", "ZIP"), false},
      {"CH?SS.ZIP", Line("CHESS", "ZIP"), true},
      {"CH?SS.ZIP", Line("CHSS", "ZIP"), false},  // inside a part it is never nothing
      {"?HESS.ZIP", Line("CHESS", "ZIP"), true},
      {"STARFALL.ZI?", Line("STARFALL", "ZI"), true},
      {"STARFALL.?", Line("STARFALL", "Z"), true},
      {"STARFALL.?", Line("STARFALL", "ZIP"), false},
      {"STARFALL.???", Line("STARFALL", ""), true},
      // Names without an extension: no dot takes any extension, a last dot only none.
      {"READ*", Line("README", ""), true},
      {"READ*.", Line("README", ""), true},
      {"READ*.", Line("README", "TXT"), false},
      {"*.", Line("README", ""), true},
      {"*.*", Line("README", ""), true},
      {"READ*.TXT", Line("README", ""), false},
      // Letter case is ignored on both sides; other bytes are themselves.
      {"star*.zip", Line("STARFALL", "ZIP"), true},
      {"STAR*.ZIP", Line("starfall", "zip"), true},
      {"\x84*", Line("\x84LTERE", "TXT"), true},
      {"\x8e*", Line("\x84LTERE", "TXT"), false},  // code page letters keep their case
      // A star of the pattern stays a wildcard where the line holds a star.
      {"*.*", "STAR     *B*     99", true},
      {"S*R.*", "S*R*R    ZIP", true},
      // Blanks inside the name columns are dropped, as for a typed name.
      {"MYF*.TXT", "MY FILE  TXT       99", true},
      {"MYFILE.TX?", "MY FILE  T X      99", true},
      // A line too short for its extension, an empty line, a heading.
      {"ABC*", "ABC", true},
      {"ABC*.ZIP", "ABC", false},
      // A line with nothing in its name columns (an empty line among them) is no file.
      {"*.", "", false},
      {"*", "", false},
      {"*.ZIP", "         ZIP     99", false},
      {"FILENAME.EX?", "FILENAME EXT       SIZE  DATE", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NamePattern(c.pattern).MatchesLine(c.line), c.matches)
        << c.pattern << " against [" << c.line << "]";
}

TEST(NamePattern, WildcardsAndTheLiteralStart) {
  EXPECT_TRUE(HasWildcard("STAR*"));
  EXPECT_TRUE(HasWildcard("?"));
  EXPECT_FALSE(HasWildcard("STARFALL.ZIP"));
  EXPECT_FALSE(HasWildcard(""));
  EXPECT_EQ(NamePattern("star*.zip").LiteralStart(), "STAR");
  EXPECT_EQ(NamePattern("CH?SS").LiteralStart(), "CH");
  EXPECT_EQ(NamePattern("*.ZIP").LiteralStart(), "");
  EXPECT_EQ(NamePattern("AB.C*").LiteralStart(), "AB");
  // The line finder's look at a line's first bytes lets through every line that may match.
  const NameStart start("STAR", NameStart::Ends::Open);
  EXPECT_TRUE(start.MayBeWanted("ST"));
  EXPECT_TRUE(start.MayBeWanted("st"));
  EXPECT_TRUE(start.MayBeWanted(" S"));
  EXPECT_TRUE(start.MayBeWanted("S\r"));
  EXPECT_FALSE(start.MayBeWanted("SX"));
  EXPECT_FALSE(start.MayBeWanted("XS"));
}

struct Files : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char name[] = "/tmp/finder-XXXXXX";
    dir = mkdtemp(name);
  }
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0); }
  std::string Write(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    for (const auto& line : lines) out << line << "\r\n";
    return path;
  }
};

std::vector<std::string> Names(const PatternFinds& finds) {
  std::vector<std::string> names;
  for (const auto& find : finds.Listed)
    names.push_back(find.Match.FileName + "@" + std::to_string(find.CatalogueNumber));
  return names;
}

TEST_F(Files, APatternCollectsMatchesInCatalogueOrderFromListedAreasOnly) {
  const std::string one = Write("TLIST1.TXT", {"FILENAME EXT       SIZE", Line("STARFALL", "ZIP", "154210"),
                                               Line("MAZERUN", "ZIP"), Line("STARGATE", "ARJ", "77")});
  const std::string two = Write("TLIST2.TXT", {Line("STARDUST", "ZIP", "9")});
  const std::string three = Write("TLIST3.TXT", {Line("STARLORD", "ZIP")});
  for (const char* answer : {"STAR*", "st?r*.*"}) {
    PatternFinds finds;
    FindByPattern(one, 1, answer, true, finds);
    FindByPattern(two, 2, answer, false, finds);  // an area above the caller's level
    FindByPattern(three, 3, answer, true, finds);
    EXPECT_EQ(Names(finds), (std::vector<std::string>{"STARFALL.ZIP@1", "STARGATE.ARJ@1", "STARLORD.ZIP@3"}))
        << answer;
    EXPECT_EQ(finds.Total, 3);
    EXPECT_EQ(finds.Listed[0].Match.SizeText, "154210");
    EXPECT_FALSE(finds.Exact);
  }
  PatternFinds finds;
  FindByPattern(one, 1, "*.ARJ", true, finds);
  EXPECT_EQ(Names(finds), std::vector<std::string>{"STARGATE.ARJ@1"});
}

// The text ends at the end-of-file mark wherever it stands: in a line of interest begun many bytes
// before, in one of no interest, at a line's start, in its first twelve columns.
TEST_F(Files, APatternFindsTheLinesBeforeTheMarkWhereverItStands) {
  std::string text;  // lines of many lengths, so that their starts fall at every place of a turn
  for (int i = 0; i < 60; ++i)
    text += Line("F" + std::to_string(i), i % 3 == 0   ? "ZIP"
                                          : i % 3 == 1 ? "ARJ"
                                                       : "") +
            std::string(i % 11, 'x') + "\r\n";
  const NamePattern pattern("*.ZIP");
  for (std::size_t mark = 0; mark <= text.size(); ++mark) {
    std::string marked = text;
    marked.insert(mark, 1, '\x1a');
    // What stands before the mark, line by line, as the catalogue gives it.
    std::vector<std::string> expected;
    std::size_t at = 0;
    while (at < mark) {
      const std::size_t end = std::min(text.find('\n', at), mark);
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line.resize(std::min(line.size(), kCatalogueColumns));
      if (pattern.MatchesLine(line)) expected.push_back(CatalogueName(line) + " " + CatalogueSize(line));
      at = end + 1;
    }
    const std::string path = Write("TLIST1.TXT", {});
    std::ofstream(path, std::ios::binary) << marked;
    PatternFinds finds;
    FindByPattern(path, 1, "*.ZIP", true, finds);
    std::vector<std::string> found;
    for (const auto& find : finds.Listed) found.push_back(find.Match.FileName + " " + find.Match.SizeText);
    ASSERT_EQ(found, expected) << "the mark at byte " << mark;
  }
}

TEST_F(Files, ALineGivingTheAnswerExactlyEndsTheSearchEvenAboveTheLevel) {
  const std::string one = Write("TLIST1.TXT", {Line("A*", "ZIP"), Line("A", "ZIP")});
  const std::string two =
      Write("TLIST2.TXT", {Line("AB", "ZIP"), Line("a*", "zip", "55"), Line("AC", "ZIP")});
  PatternFinds finds;
  FindByPattern(two, 2, "A*.ZIP", false, finds);
  ASSERT_TRUE(finds.Exact);
  EXPECT_EQ(finds.Exact->Match.FileName, "a*.zip");
  EXPECT_EQ(finds.Exact->Match.SizeText, "55");
  EXPECT_EQ(finds.Exact->CatalogueNumber, 2);
  PatternFinds first;
  FindByPattern(one, 1, "a*.zip", true, first);
  ASSERT_TRUE(first.Exact);
  EXPECT_EQ(first.Exact->Match.FileName, "A*.ZIP");
  EXPECT_TRUE(first.Listed.empty());  // the lines before it were none
}

TEST_F(Files, OnlyTheFirstMatchesAreKeptAndAllAreCounted) {
  std::vector<std::string> lines;
  for (int i = 0; i < 700; ++i) lines.push_back(Line("F" + std::to_string(i), "ZIP"));
  const std::string path = Write("TLIST1.TXT", lines);
  PatternFinds finds;
  FindByPattern(path, 1, "F*.ZIP", true, finds);
  FindByPattern(path, 2, "*.ZIP", true, finds);
  EXPECT_EQ(finds.Total, 1400);
  ASSERT_EQ(finds.Listed.size(), kListedMatches);
  EXPECT_EQ(finds.Listed.back().Match.FileName, "F499.ZIP");
}

TEST_F(Files, AMissingCatalogueThrows) {
  PatternFinds finds;
  EXPECT_ANY_THROW(FindByPattern(dir + "/TLIST9.TXT", 1, "*", true, finds));
  WordFinds words;
  EXPECT_ANY_THROW(FindByWords(dir + "/AREA9.LST", 1, true, {"X"}, words));
}

// An area list line: the name in 1-14, size 19-28, date 29-36, description from 39.
std::string ListLine(const std::string& name, const std::string& description) {
  std::string line =
      name + std::string(14 - name.size(), ' ') + "####" + "    12345 03-14-94| " + description;
  return line;
}

TEST(SearchWords, PartsTheAnswerAtBlanksInCapitals) {
  EXPECT_EQ(SearchWords("/star trek"), (std::vector<std::string>{"STAR", "TREK"}));
  EXPECT_EQ(SearchWords("/  chess  "), std::vector<std::string>{"CHESS"});
  EXPECT_TRUE(SearchWords("/").empty());
  EXPECT_TRUE(SearchWords("/   ").empty());
}

// The own name is read whole, past column 78, however deep the volume's folders: a line is cut
// only where it is longer than half the reader's block (a quarter of a megabyte in the door).
TEST_F(Files, TheOwnNameIsSearchedWholePastTheShownColumns) {
  const std::string own = "pictures/deep sky/" + std::string(300, 'x') + " Nebula in Orion.gif";
  const std::string list =
      Write("AREA1.LST", {ListLine("OTHER.ZIP", "a game"), "", "    Volume CD1: other.zip",
                          ListLine("NEBULA.GIF", "a gas cloud"), "", "    Volume CD1: " + own});
  for (const std::size_t block : {std::size_t{700}, std::size_t{256 * 1024}}) {
    WordFinds finds;
    FindByWords(list, 1, false, {"ORION", "SKY"}, finds, block);
    ASSERT_EQ(finds.Total, 1) << block;
    EXPECT_EQ(finds.Listed[0].FileName, "NEBULA.GIF");
  }
  // A one-line list keeps no own names: the volume's line is then an entry of its own.
  WordFinds one_line;
  FindByWords(list, 1, true, {"ORION"}, one_line);
  EXPECT_EQ(one_line.Total, 0);
}

TEST_F(Files, WordsAreLookedForInTheNameAndTheShownDescription) {
  const std::string three =
      Write("AREA1.LST", {ListLine("STARFALL.ZIP", "Starfall: steer a lone ship"),
                          "" + std::string(36, ' ') + "| through a TREK of stars", "    Keywords: CHESS",
                          ListLine("TREKKER.ZIP", "a star map"), "", "", ListLine("CHESS.ZIP", "Chess"),
                          std::string(36, ' ') + "| with star openings", "",
                          ListLine("OTHER.ZIP", "nothing" + std::string(40, ' ') + "star"), "", ""});
  WordFinds finds;
  FindByWords(three, 1, false, {"STAR", "TREK"}, finds);
  ASSERT_EQ(finds.Total, 2);
  EXPECT_EQ(finds.Listed[0].FileName, "STARFALL.ZIP");
  EXPECT_EQ(finds.Listed[1].FileName, "TREKKER.ZIP");
  EXPECT_EQ(finds.Listed[1].AreaNumber, 1);
  // The keywords' line is not searched, nor anything from column 79 on.
  WordFinds chess;
  FindByWords(three, 1, false, {"CHESS"}, chess);
  ASSERT_EQ(chess.Total, 1);
  EXPECT_EQ(chess.Listed[0].FileName, "CHESS.ZIP");
  WordFinds one_line;
  FindByWords(three, 1, true, {"STAR"}, one_line);
  EXPECT_EQ(one_line.Total, 4);  // every line is an entry now: the two continuation lines hold stars too
  // A list that ends inside an entry fails as the viewer fails.
  const std::string cut = Write("AREA2.LST", {ListLine("A.ZIP", "x"), ""});
  WordFinds none;
  EXPECT_ANY_THROW(FindByWords(cut, 2, false, {"X"}, none));
}

// Entries of no interest, to stand before and after the ones a case is about: enough of them for
// the search's wide compares to pass over.
std::string Others(int count, bool one_line) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += ListLine("OTHER" + std::to_string(i) + ".ZIP", "a game of chess for two on one board") + "\r\n";
    if (!one_line) text += std::string(36, ' ') + "| played against the clock\r\n    Keywords: GAME\r\n";
  }
  return text;
}

std::string Second(const std::string& description) { return std::string(36, ' ') + "| " + description; }

TEST_F(Files, AWordIsFoundWhereverItStandsAndNowhereElse) {
  const std::string blank(36, ' ');
  const struct {
    const char* what;
    std::string text;
    bool one_line;
    std::vector<std::string> words;
    std::vector<std::string> found;
  } cases[] = {
      {"at the very start of the list",
       ListLine("ZEBRA.ZIP", "x") + "\r\n" + Others(6, true),
       true,
       {"ZEBRA"},
       {"ZEBRA.ZIP"}},
      {"in the last line, without a line end",
       Others(6, true) + ListLine("LAST.ZIP", "a striped zebra"),
       true,
       {"ZEBRA"},
       {"LAST.ZIP"}},
      {"in the last entry's second line, its third without a line end",
       Others(6, false) + ListLine("LAST.ZIP", "x") + "\r\n" + Second("zeBRA") + "\r\n    Keywords: X",
       false,
       {"ZEBRA"},
       {"LAST.ZIP"}},
      {"right before the end-of-file mark",
       Others(6, true) + ListLine("LAST.ZIP", "zebra") + "\x1a",
       true,
       {"ZEBRA"},
       {"LAST.ZIP"}},
      {"cut by the end-of-file mark",
       Others(6, true) + ListLine("LAST.ZIP", "zeb") + "\x1a" + "ra\r\n",
       true,
       {"ZEBRA"},
       {}},
      {"its halves ending the first description line and beginning the second",
       Others(3, false) + ListLine("HALVES.ZIP", std::string(36, '.') + "zeb") + "\r\n" + Second("ra") +
           "\r\n    Keywords: X\r\n" + Others(3, false),
       false,
       {"ZEBRA"},
       {}},
      {"in both description lines, looked at once",
       Others(3, false) + ListLine("BOTH.ZIP", "zebra") + "\r\n" + Second("ZEBRA") +
           "\r\n    Keywords: ZEBRA\r\n" + Others(3, false),
       false,
       {"ZEBRA"},
       {"BOTH.ZIP"}},
      // Q and Z are the rare letters of EQZ: the list's first bytes, which no E stands before.
      {"its rare letters at the very start, its first before the list",
       ListLine("QZ.ZIP", "x") + "\r\n" + Others(6, true),
       true,
       {"EQZ"},
       {}},
      {"its rare letters at the very start, the word after them",
       ListLine("QZ.ZIP", "eqz") + "\r\n" + Others(6, true),
       true,
       {"EQZ"},
       {"QZ.ZIP"}},
      // The board's upper case is of the letters a to z alone: code page letters are themselves.
      {"a code page letter only as it stands",
       Others(3, true) + ListLine("ONE.ZIP", "\xa4z") + "\r\n" + ListLine("TWO.ZIP", "\x8eZ") + "\r\n" +
           ListLine("THREE.ZIP", "\x84z") + "\r\n" + Others(3, true),
       true,
       {"\x84Z"},
       {"THREE.ZIP"}},
      // A line end is found where a word holds a star (both have the 0x20 bit set): the lines of
      // the entries are still counted right.
      {"a star, in the second of three-line entries",
       Others(4, false) + ListLine("STAR.ZIP", "x") + "\r\n" + Second("a * b") + "\r\n    Keywords: X\r\n" +
           Others(4, false),
       false,
       {"*"},
       {"STAR.ZIP"}},
      {"a star and a letter after a line end",
       Others(4, false) + ListLine("ZIP.ZIP", "*z") + "\r\n" + Second("x*") + "\r\nz\r\n" + Others(4, false),
       false,
       {"*Z"},
       {"ZIP.ZIP"}},
      {"a word that holds a line end",
       Others(2, true) + ListLine("A.ZIP", "a") + "\r\n" + ListLine("B.ZIP", "b") + "\r\n",
       true,
       {"A\nB"},
       {}},
      // The third line's own name, folders and all, is searched whole however long it is; the
      // words of the line's lead and the volume's name are not the file's.
      {"the own name on its volume",
       Others(4, false) + ListLine("NEBULA.GIF", "a gas cloud") + "\r\n" + Second("") +
           "\r\n    Volume CD1: pix/Nebula in Orion.gif\r\n" + Others(4, false),
       false,
       {"ORION", "CLOUD"},
       {"NEBULA.GIF"}},
      {"the folder of the own name",
       Others(4, false) + ListLine("NEBULA.GIF", "a gas cloud") + "\r\n" + Second("") +
           "\r\n    Volume CD1: pictures/Deep Sky/neb.gif\r\n" + Others(4, false),
       false,
       {"DEEP", "SKY/"},
       {"NEBULA.GIF"}},
      {"not the lead or the volume's name",
       Others(4, false) + ListLine("NEBULA.GIF", "a gas cloud") + "\r\n" + Second("") +
           "\r\n    Volume CD1: neb.gif\r\n" + Others(4, false),
       false,
       {"VOLUME"},
       {}},
      {"one word of one letter and one of many",
       Others(4, false) + ListLine("MANY.ZIP", "x zebra") + "\r\n" + Second("y") + "\r\n    Keywords: X\r\n" +
           ListLine("ONE.ZIP", "zebra") + "\r\n" + Second("") + "\r\n    Keywords: X\r\n" + Others(4, false),
       false,
       {"X", "ZEBRA"},
       {"MANY.ZIP"}},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/AREA1.LST";
    std::ofstream(path, std::ios::binary) << c.text;
    // Blocks from the smallest the reader takes, so that runs end at every line of the list, and
    // entries are carried from one run to the next at each of their lines.
    for (std::size_t block = 158; block <= 700; ++block) {
      WordFinds finds;
      FindByWords(path, 1, c.one_line, c.words, finds, block);
      std::vector<std::string> found;
      for (const auto& find : finds.Listed) found.push_back(find.FileName);
      ASSERT_EQ(found, c.found) << c.what << ", blocks of " << block;
      ASSERT_EQ(finds.Total, static_cast<long>(c.found.size())) << c.what << ", blocks of " << block;
    }
  }
}

TEST_F(Files, TheFirstCatalogueHoldingANameGivesItsSize) {
  std::vector<ListFind> listed = {{"STARFALL.ZIP", 1, false, {}},
                                  {"nothere.zip", 1, false, {}},
                                  {"starfall.zip", 2, false, {}},
                                  {"CHESS.ZIP", 3, false, {}}};
  MarkOnTape(Write("TLIST1.TXT", {Line("STARFALL", "ZIP", "10")}), listed);
  MarkOnTape(Write("TLIST2.TXT", {Line("STARFALL", "ZIP", "20"), Line("CHESS", "ZIP", "30")}), listed);
  EXPECT_TRUE(listed[0].OnTape);
  EXPECT_EQ(listed[0].SizeText, "10");
  EXPECT_FALSE(listed[1].OnTape);
  EXPECT_EQ(listed[2].SizeText, "10");
  EXPECT_EQ(listed[3].SizeText, "30");
}

// Every place a word can stand in an entry's columns, across the compares' 16-byte steps.
TEST(EntryColumns, HoldAWordWhereverItStands) {
  const std::string forty = "modem trek game tank-space paint puzzles";  // 40 columns
  const std::string small_a(1, '\x84'), capital_a(1, '\x8e');            // a with diaeresis
  const struct {
    std::string text;
    std::string word;
    bool held;
  } cases[] = {
      {forty, "MODEM", true},             // at the first place
      {forty, "PUZZLES", true},           // ending in the last column
      {forty, "TANK-SPACE PAINT", true},  // sixteen long, across a step
      {forty, "GAME TANK-SPACE PAINT PUZZLES", true},
      {forty, "PUZZLESS", false},                    // would end past the columns
      {forty + "XYZ", "XYZ", false},                 // past column 40 is not looked at
      {forty, "TRAK", false},                        // its first and last letters stand in TREK
      {small_a + "ditor", small_a + "DITOR", true},  // a code page letter stands as it is
      {small_a + "ditor", capital_a + "DITOR", false},
      {"", "A", false},
      {"short", "SHORTER", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EntryColumns(c.text).Holds(c.word), c.held) << c.text << " / " << c.word;
}

// A catalogue's name columns give the name of their non-blank bytes, wherever they stand in
// their columns and in either case, on lines that end early too.
TEST_F(Files, ANameIsFoundWhereverItStandsInItsColumns) {
  std::vector<ListFind> listed = {{"CHESS.ZIP", 1, false, {}},
                                  {"TREK.DO", 1, false, {}},
                                  {"GO.BA", 1, false, {}},
                                  {"SHORT.TXT", 1, false, {}},
                                  // Without an extension: listed bare, or with the dot.
                                  {"COWSAY", 1, false, {}},
                                  {"README.", 1, false, {}},
                                  {"GO.", 1, false, {}}};
  MarkOnTape(Write("TLIST1.TXT", {"  chess  zIp        77  03-14-94  10:12p", "TR EK    D O         88",
                                  "GO       BA", "SHORT.TX TXT         99", "cowsay              5",
                                  "README              6"}),
             listed);
  EXPECT_EQ(listed[0].SizeText, "77");
  EXPECT_EQ(listed[1].SizeText, "88");
  EXPECT_TRUE(listed[2].OnTape);
  EXPECT_FALSE(listed[3].OnTape);  // SHORT.TX.TXT is another name
  EXPECT_EQ(listed[4].SizeText, "5");
  EXPECT_EQ(listed[5].SizeText, "6");
  EXPECT_FALSE(listed[6].OnTape);  // the catalogue's GO has the extension BA
}

}  // namespace
}  // namespace tardex
