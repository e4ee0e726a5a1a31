#include "door/screens/pictures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <string>

namespace tardex::screens {
namespace {

struct Variant {
  const char* name;
  std::function<Picture()> make;
  size_t lines;
};

const Variant kVariants[] = {
    {"title colour", [] { return TitleScreen(true); }, 19},
    {"title plain", [] { return TitleScreen(false); }, 18},
    {"help colour", [] { return HelpScreen(true); }, 23},
    {"help plain", [] { return HelpScreen(false); }, 20},
    {"ratio colour", [] { return RatioNotice(true); }, 15},
    {"ratio plain", [] { return RatioNotice(false); }, 17},
    {"fileinfo colour", [] { return FileInfoBox(true); }, 15},
    {"fileinfo plain", [] { return FileInfoBox(false); }, 14},
    {"restoring colour", [] { return RestoringNotice(true); }, 18},
    {"restoring plain", [] { return RestoringNotice(false); }, 19},
    {"ready colour", [] { return ReadyToSendBox(true); }, 9},
    {"ready plain", [] { return ReadyToSendBox(false); }, 13},
    {"success", SuccessScreen, 12},
    {"failure", FailureScreen, 7},
};

bool IsColour(const Variant& v) { return std::string(v.name).find("plain") == std::string::npos; }

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool EndsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

const std::string kSave = "\x1b[s";
const std::string kRestore = "\x1b[u";

TEST(Pictures, RepMakesCopies) {
  EXPECT_EQ(rep(3, '\xb2'), "\xb2\xb2\xb2");
  EXPECT_EQ(rep(0, 'x'), "");
}

TEST(Pictures, EveryVariantHasItsNumberOfLines) {
  for (const Variant& v : kVariants) EXPECT_EQ(v.make().size(), v.lines) << v.name;
}

TEST(Pictures, NoLineCarriesItsOwnLineEnd) {
  // SendLine adds CR LF; one inside a line would move the drawing of every later piece.
  for (const Variant& v : kVariants)
    for (const std::string& line : v.make())
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << v.name << ": " << line;
}

TEST(Pictures, ASavedPositionIsAlwaysRestoredByTheNextLine) {
  for (const Variant& v : kVariants) {
    Picture p = v.make();
    for (size_t i = 0; i < p.size(); ++i) {
      bool saves = EndsWith(p[i], kSave);
      bool next_restores = i + 1 < p.size() && StartsWith(p[i + 1], kRestore);
      EXPECT_EQ(saves, next_restores) << v.name << " line " << i + 1;
    }
  }
}

TEST(Pictures, PlainVariantsWriteNoEscapes) {
  for (const Variant& v : kVariants) {
    if (IsColour(v)) continue;
    Picture p = v.make();
    // The restoring notice homes the cursor with CursorTo(1, 1) first; nothing else is positioned.
    size_t first = std::string(v.name) == "restoring plain" ? 1 : 0;
    for (size_t i = first; i < p.size(); ++i)
      EXPECT_EQ(p[i].find('\x1b'), std::string::npos) << v.name << " line " << i + 1;
  }
  EXPECT_EQ(RestoringNotice(false).front(), "\x1b[1H\x1b[1C");
}

TEST(Pictures, ColourVariantsEndByResettingTheAttributes) {
  for (const Variant& v : kVariants) {
    if (!IsColour(v) || std::string(v.name) == "success") continue;
    Picture p = v.make();
    // The failure screen's reset is followed by one empty line.
    const std::string& last = p.back().empty() ? p[p.size() - 2] : p.back();
    EXPECT_TRUE(EndsWith(last, "\x1b[0m")) << v.name;
  }
}

TEST(Pictures, ResultScreensLeaveTheColoursAsDocumented) {
  // Success keeps bright cyan in force for what follows: no reset anywhere in it.
  for (const std::string& line : SuccessScreen()) EXPECT_EQ(line.find("\x1b[0m"), std::string::npos) << line;
  EXPECT_EQ(SuccessScreen().back(), "\x1b[21C" + std::string(41, '\xb2'));

  Picture failure = FailureScreen();
  EXPECT_EQ(failure[5], "\x1b[u" + std::string(29, '\xb2') + "\x1b[13H\x1b[0m");
  EXPECT_EQ(failure[6], "");
}

// The tables cut colour lines wherever a text of at most 80 bytes ends; the credit rows of the title
// are built from our own credit text and are exempt.
TEST(Pictures, ColourLinesAreCutAtEightyBytes) {
  for (const Variant& v : kVariants) {
    if (!IsColour(v)) continue;
    Picture p = v.make();
    for (size_t i = 0; i < p.size(); ++i) {
      bool credit_row =
          std::string(v.name) == "title colour" && std::set<size_t>{9, 11, 12, 13, 15}.count(i + 1);
      if (!credit_row) {
        EXPECT_LE(p[i].size(), 80u) << v.name << " line " << i + 1;
      }
    }
  }
}

TEST(Pictures, JoinsAcrossLinesAreExact) {
  Picture title = TitleScreen(true);
  EXPECT_EQ(title[0], "\x1b[H\x1b[2H\x1b[5C\x1b[0;1;31m" + std::string(57, '\xb2') + "\x1b[s");
  EXPECT_EQ(title[1],
            "\x1b[u" + std::string(11, '\xb2') + "\x1b[3H\x1b[5C" + std::string(55, '\xb2') + "\x1b[s");
  EXPECT_EQ(title[5],
            "\x1b[u\x1b[9C\x1b[1;5;37m\xba \x1b[0;1;33mK E S T R A V O   T A P E   D O O R \x1b[5;37m\xba"
            "\x1b[8C\x1b[s");
  EXPECT_EQ(title[18], "\x1b[u" + std::string(41, '\xb2') + "\x1b[20H\x1b[0m");

  // A word split over two pieces: "it wil" ends one line, "l  " begins the next.
  Picture help = HelpScreen(true);
  EXPECT_TRUE(EndsWith(help[11], "it wil\x1b[40m\x1b[s"));
  EXPECT_TRUE(StartsWith(help[12], "\x1b[u\x1b[47ml  \x1b[1;35;40m"));

  Picture ratio = RatioNotice(true);
  EXPECT_EQ(ratio[4], "\x1b[uhow    \x1b[36m\xba\x1b[31;41m\xb0\xb0\xb2\xb2\xb2\x1b[9H\x1b[18C" +
                          std::string(5, '\xb2') + "\x1b[36;40m\xba   \x1b[37myou have \x1b[5mexce\x1b[s");
  EXPECT_EQ(ratio[14], "\x1b[41m\x1b[0m");

  Picture info = FileInfoBox(true);
  EXPECT_EQ(info[6], "\x1b[u\x1b[0;30;47mSize      :" + std::string(27, ' ') +
                         "\x1b[1;31m\xba\x1b[36;40m\xb0\xb0\x1b[s");
}

// Credit row r: ESC[r H ESC[5C, five dark shades, the blue block, ESC[a C, colour, text, ESC[b C, the
// blue block and the red shadow; the plain twin puts a and b blanks around the same text.
TEST(Pictures, CreditRowsFillTheFrameInteriorAboutTheMiddle) {
  const std::regex colour_row(
      "\x1b\\[(\\d+)H\x1b\\[5C\xb2\xb2\xb2\xb2\xb2\x1b\\[0;34m\xdb\x1b\\[(\\d+)C(\x1b\\[1;3[35]m)([^\x1b]+)"
      "\x1b\\[(\\d+)C\x1b\\[0;34m\xdb\x1b\\[1;31m\xb0\xb0\xb2\xb2\xb2");
  struct Credit {
    size_t colour_line, plain_line;
    int row;
    const char* colour_code;
  };
  const Credit credits[] = {{9, 8, 9, "\x1b[1;35m"},
                            {11, 10, 11, "\x1b[1;33m"},
                            {12, 11, 12, "\x1b[1;33m"},
                            {13, 12, 13, "\x1b[1;33m"},
                            {15, 14, 15, "\x1b[1;35m"}};
  Picture colour = TitleScreen(true);
  Picture plain = TitleScreen(false);
  for (const Credit& c : credits) {
    std::smatch m;
    const std::string& line = colour[c.colour_line - 1];
    ASSERT_TRUE(std::regex_search(line, m, colour_row)) << "line " << c.colour_line;
    EXPECT_EQ(std::stoi(m[1]), c.row);
    EXPECT_EQ(m[3], c.colour_code);
    int a = std::stoi(m[2]), b = std::stoi(m[5]);
    std::string text = m[4];
    EXPECT_GE(a, 1);
    EXPECT_GE(b, 1);
    EXPECT_EQ(a + static_cast<int>(text.size()) + b, 56) << text;
    EXPECT_LE(std::abs(a - b), 1) << text;
    EXPECT_EQ(plain[c.plain_line - 1], "     \xb2\xb2\xb2\xb2\xb2\xdb" + std::string(a, ' ') + text +
                                           std::string(b, ' ') + "\xdb\xb0\xb0\xb2\xb2\xb2");
  }
  EXPECT_TRUE(StartsWith(colour[8], "\x1b[u\x1b[1;31m\xb0\xb0\xb2\xb2\xb2\x1b[9H"));
  EXPECT_TRUE(EndsWith(colour[14], "\x1b[16H\x1b[5C\xb2\xb2\xb2\xb2\xb2\x1b[0;34m\xdb\x1b[s"));
  EXPECT_EQ(colour[9],
            "\x1b[10H\x1b[5C\xb2\xb2\xb2\xb2\xb2\x1b[0;34m\xdb\x1b[56C\xdb\x1b[1;31m\xb0\xb0\xb2\xb2\xb2");
}

}  // namespace
}  // namespace tardex::screens
