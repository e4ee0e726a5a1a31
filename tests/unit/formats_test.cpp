// How numbers meet text everywhere in the door, how settings lines split into items, and how the
// drop file both programs read gives its numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/callinfo.hpp"
#include "formats/comma_items.hpp"
#include "formats/dorinfo.hpp"
#include "formats/number_text.hpp"
#include "formats/numeric_value.hpp"

namespace tardex {
namespace {

// A number that is not negative takes a space where the minus sign would stand, and a fraction
// drops its leading zero: 0.5 gives " .5" and -0.25 gives "-.25". Seven significant digits are
// kept, so 9999999 stays plain, 10000000 turns to an exponent and 12345678 is rounded to
// 1.234568E+07. Infinity is written as the largest finite float.
TEST(NumberText, FollowsTheBoardsRules) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0, " 0"},
      {45, " 45"},
      {-2, "-2"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {83.9f, " 83.9"},
      {81.92f, " 81.92"},
      {2, " 2"},
      {25000, " 25000"},
      {1000000, " 1000000"},
      {9999999, " 9999999"},
      {10000000, " 1E+07"},
      {12345678, " 1.234568E+07"},
      {1.0f / 3, " .3333333"},
      {102400, " 102400"},
      {3.1f, " 3.1"},
      {0.05f, " .05"},
      {-1e7f, "-1E+07"},
      {INFINITY, " 3.402823E+38"},
      {-INFINITY, "-3.402823E+38"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
  // The bare form has no space in the sign's place.
  EXPECT_EQ(BareNumberText(20000), "20000");
}

// Reading stops at the first character that cannot carry the number on, so "1,234" gives 1.
// Leading spaces are skipped but a tab is not, and text without a leading number counts as 0.
TEST(NumericValue, TakesTheLeadingNumber) {
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"", 0},      {"abc", 0}, {"  42", 42},    {"42abc", 42},    {"1,234", 1},
      {"-7", -7},   {"+3", 3},  {"12.5", 12.5f}, {".5", 0.5f},     {"1E3", 1000},
      {" 12 ", 12}, {"\t5", 0}, {"00", 0},       {"5 minutes", 5}, {"-", 0},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
}

// 1.5 and 2.5 both give 2, where rounding halves upward would give 3 for the second; 819.2 is no
// half and goes to the nearest number.
TEST(RoundHalfEven, SendsExactHalvesToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(819.2), 819);
  EXPECT_EQ(RoundHalfEven(-1.5), -2);
}

// Spaces around an item go, a comma inside quotes stays, and what stands between a closing quote
// and the next comma is dropped. A quote never closed runs to the end of the line, comma included.
TEST(CommaItems, SplitsAreaLines) {
  const struct {
    const char* line;
    std::vector<std::string> items;
  } cases[] = {
      {"Games,10,C:\\GAMES,1", {"Games", "10", "C:\\GAMES", "1"}},
      {"  Games , 10 ,x,y", {"Games", "10", "x", "y"}},
      {"\"Games, Old and New\",10,p,v", {"Games, Old and New", "10", "p", "v"}},
      {"\"quoted\" junk,2", {"quoted", "2"}},
      {"", {""}},
      {"a,,b", {"a", "", "b"}},
      {"\"unterminated,1", {"unterminated,1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CommaItems(c.line), c.items) << c.line;
  // An index past the last item reads as empty, so a short settings line needs no length check
  // first.
  EXPECT_EQ(ItemAt(CommaItems("a,b"), 4), "");
}

TEST(CallerInfoFile, KeepsFortyLinesAndReadsShortFilesAsEmpty) {
  std::string content;
  // Odd lines end in CR LF and even ones in LF alone, so both endings are read in one text.
  for (int i = 1; i <= 45; ++i) content += "line" + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  const CallerInfo info = ParseCallerInfo(content);
  EXPECT_EQ(info[1], "line1");
  EXPECT_EQ(info[2], "line2");
  EXPECT_EQ(info[40], "line40");
  EXPECT_EQ(SplitTextLines("users.dat\r\n20,0,0,5\r\n\x1a"),
            (std::vector<std::string>{"users.dat", "20,0,0,5"}));
  // The literal is split because C is a hex digit and would otherwise become part of the \x1a
  // escape.
  EXPECT_EQ(SplitTextLines("A\r\nB\x1a"
                           "C\r\nD"),
            (std::vector<std::string>{"A", "B"}));
  const CallerInfo short_file = ParseCallerInfo("JOHN\r\n0\r\nTOWN");
  EXPECT_EQ(short_file[3], "TOWN");
  EXPECT_EQ(short_file[5], "");
}

// A password from the board's user file may hold any byte; a line feed or an end-of-file mark
// written as it stands would move the user number and every later line for the door.
TEST(CallerInfoFile, AValueNeverEndsALineEarly) {
  CallerInfo info;
  // Each line holds its own number, so a value that spilled over would show as a shift in the
  // lines after it.
  for (int line = 1; line <= kConverterLines; ++line) info[line] = std::to_string(line);
  info[kPassword] = "pw\n9\x1a\r";
  const CallerInfo read_back = ParseCallerInfo(FormatCallerInfo(info));
  EXPECT_EQ(read_back[kPassword], "pw 9 \r");
  for (int line = kPassword + 1; line <= kConverterLines; ++line)
    EXPECT_EQ(read_back[line], std::to_string(line));
}

// The board writes its numbers with a blank in front for the sign; a number without it, or with
// more blanks about it, is the same number, never one cut short by a character.
TEST(DorInfoFile, NumbersAreReadWholeBlankOrNone) {
  const struct {
    const char* line;
    const char* number;
  } cases[] = {
      {" 45", "45"}, {"45", "45"}, {"9", "9"}, {" 9", "9"}, {"  45 \t", "45"}, {"\t120", "120"}, {"", ""},
      {"-5", "-5"},  // the sign's place filled: not 5 minutes
  };
  for (const auto& c : cases) {
    std::string content;
    for (int line = 1; line <= kDorInfoLines; ++line)
      content += std::string(line == kDorMinutesLeft || line == kDorSecurityLevel ? c.line : "x") + "\r\n";
    const DorInfo dor = ParseDorInfo("DORINFO1.DEF", content);
    EXPECT_EQ(dor.MinutesLeft, c.number) << '"' << c.line << '"';
    EXPECT_EQ(dor.SecurityLevel, c.number) << '"' << c.line << '"';
    EXPECT_EQ(dor[kDorMinutesLeft], c.line) << "the line itself stays as written";
  }
  const std::pair<const char*, const char*> graphics[] = {
      {" 2", "COLOR"}, {"2", "COLOR"}, {" 1 ", "MONO"}, {"0", "MONO"}, {" 3", ""}, {"", ""}, {" 12", ""},
  };
  for (const auto& [line, mode] : graphics) {
    std::string content;
    for (int n = 1; n <= kDorInfoLines; ++n) content += std::string(n == kDorGraphics ? line : " 5") + "\r\n";
    EXPECT_EQ(ParseDorInfo("DORINFO1.DEF", content).Graphics, mode) << '"' << line << '"';
  }
}

}  // namespace
}  // namespace tardex
