// The catalogue line and the area-list entry as tardex-index writes them and the door reads them
// back: every field at the edge of its columns, and one past it, which the writer refuses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/area_list_entry.hpp"
#include "formats/blanks.hpp"
#include "formats/catalogue_line.hpp"

namespace tardex {
namespace {

// The lines of a text whose every line ends in CR LF, without them.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

TEST(CatalogueLineFormat, WritesEachFieldInItsColumnsAndRefusesWhatDoesNotFit) {
  const struct {
    CatalogueLine line;
    std::optional<std::string> written;  // nothing: refused
    const char* name;                    // as the door reads it back
  } cases[] = {
      {{"A", "B", 2, "11-02-93", "1", ""}, "A        B            2  11-02-93  vol 1\r\n", "A.B"},
      {{"EXACTLY8", "TXT", 0, "11-02-93", "1", ""},
       "EXACTLY8 TXT          0  11-02-93  vol 1\r\n",
       "EXACTLY8.TXT"},
      // A blank extension: the name alone, without its dot.
      {{"README", "", 1, "01-01-70", "12", ""}, "README                1  01-01-70  vol 12\r\n", "README"},
      // The widest size, eleven digits, fills the size column to its first.
      {{"WIDEST", "ISO", 99'999'999'999, "12-31-50", "3", "widest.iso"},
       "WIDEST   ISO99999999999  12-31-50  vol 3  widest.iso\r\n",
       "WIDEST.ISO"},
      {{"LONGFI~1", "TEX", 5, "11-02-93", "2", "long file name.text"},
       "LONGFI~1 TEX          5  11-02-93  vol 2  long file name.text\r\n",
       "LONGFI~1.TEX"},
      {{"WIDER", "ISO", 100'000'000'000, "11-02-93", "1", ""}, std::nullopt, ""},
      {{"NINECHARS", "TXT", 1, "11-02-93", "1", ""}, std::nullopt, ""},
      {{"FOUR", "TEXT", 1, "11-02-93", "1", ""}, std::nullopt, ""},
      {{"", "TXT", 1, "11-02-93", "1", ""}, std::nullopt, ""},
      {{"MY FILE", "TXT", 1, "11-02-93", "1", ""}, std::nullopt, ""},
      {{"FILE", "A B", 1, "11-02-93", "1", ""}, std::nullopt, ""},
      {{"FILE", "TXT", 1, "1-2-93", "1", ""}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line.Stem) + "." + std::string(c.line.Extension));
    std::string out = "before\r\n";
    const bool written = AppendCatalogueLine(out, c.line);
    ASSERT_EQ(written, c.written.has_value());
    if (!written) {
      EXPECT_EQ(out, "before\r\n");
      continue;
    }
    EXPECT_EQ(out, "before\r\n" + *c.written);
    const std::string line = c.written->substr(0, c.written->size() - 2);
    EXPECT_EQ(CatalogueName(line), c.name);
    EXPECT_EQ(CatalogueSize(line), std::to_string(c.line.Size));
  }
}

TEST(CatalogueLineFormat, ReadsItsColumnsAsViewsOfTheLine) {
  const struct {
    const char* line;
    const char *name, *extension, *size;
  } cases[] = {
      {"", "", "", ""},
      {"ABC", "ABC", "", ""},
      {"ABCDEFGHI", "ABCDEFGH", "", ""},  // column 9 belongs to no field
      {"ABCDEFGH T", "ABCDEFGH", "T", ""},
      {"A        B            2  11-02-93  vol 1", "A       ", "B  ", "          2"},
      {"WIDEST   ISO99999999999  12-31-50", "WIDEST  ", "ISO", "99999999999"},
      {"SHORT    TXT  12", "SHORT   ", "TXT", "  12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string_view line = c.line;
    const CatalogueColumns columns = ReadCatalogueLine(line);
    EXPECT_EQ(columns.Name, c.name);
    EXPECT_EQ(columns.Extension, c.extension);
    EXPECT_EQ(columns.Size, c.size);
    // Views into the line itself: the passes over a catalogue copy nothing.
    for (const std::string_view view : {columns.Name, columns.Extension, columns.Size}) {
      if (view.empty()) continue;
      EXPECT_TRUE(view.data() >= line.data() && view.data() + view.size() <= line.data() + line.size());
    }
  }
}

TEST(AreaListEntryFormat, WritesEachFieldInItsColumnsAndRefusesWhatDoesNotFit) {
  const std::string forty(40, 'w'), forty_one(41, 'w');
  const struct {
    ListEntry entry;
    std::optional<std::string> written;  // nothing: refused
  } cases[] = {
      {{"A.B", 2, "11-02-93", "short one", "", "1", "A.B", false},
       "A.B                        211-02-93  short one\r\n\r\n    Volume 1: A.B\r\n"},
      // The description's second line goes under the first, after the bar.
      {{"EXACTLY8.TXT", 0, "11-02-93", "A caption that is quite long enough to", "wrap onto a second line",
        "1", "sub/EXACTLY8.TXT", false},
       "EXACTLY8.TXT               011-02-93  A caption that is quite long enough to\r\n"
       "                                    | wrap onto a second line\r\n"
       "    Volume 1: sub/EXACTLY8.TXT\r\n"},
      // One line an entry: the second and third lines are never written.
      {{"README", 1, "11-02-93", "File, 1 byte", "more", "3", "README", true},
       "README                     111-02-93  File, 1 byte\r\n"},
      // No description: the first line ends at the date; blanks after a description go too.
      {{"NONE", 1, "11-02-93", "", "", "1", "none", false},
       "NONE                       111-02-93\r\n\r\n    Volume 1: none\r\n"},
      {{"BLANKS", 1, "11-02-93", "trailing   ", "", "1", "BLANKS", true},
       "BLANKS                     111-02-93  trailing\r\n"},
      // The widest name, size and description fill their columns to the edge.
      {{"ABCDEFGHIJKLMN", 9'999'999'999, "12-31-50", forty, forty, "7", "own", false},
       "ABCDEFGHIJKLMN    999999999912-31-50  " + forty + "\r\n" + std::string(36, ' ') + "| " + forty +
           "\r\n    Volume 7: own\r\n"},
      {{"WIDER.ISO", 10'000'000'000, "11-02-93", "x", "", "1", "WIDER.ISO", false}, std::nullopt},
      {{"ABCDEFGHIJKLMNO", 1, "11-02-93", "x", "", "1", "x", false}, std::nullopt},
      {{"", 1, "11-02-93", "x", "", "1", "x", false}, std::nullopt},
      {{"MY FILE", 1, "11-02-93", "x", "", "1", "x", false}, std::nullopt},
      {{"DATE", 1, "11-2-93", "x", "", "1", "x", false}, std::nullopt},
      {{"WIDE", 1, "11-02-93", forty_one, "", "1", "x", false}, std::nullopt},
      {{"WIDE", 1, "11-02-93", "x", forty_one, "1", "x", false}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry.Name) + " " + std::to_string(c.entry.Size));
    std::string out = "before\r\n";
    const bool written = AppendListEntry(out, c.entry);
    ASSERT_EQ(written, c.written.has_value());
    EXPECT_EQ(out, "before\r\n" + c.written.value_or(""));
    if (!written) continue;
    // Read back as the door reads it.
    const std::vector<std::string> lines = LinesOf(*c.written);
    ASSERT_EQ(lines.size(), ListEntryLines(c.entry.OneLine));
    const auto line = [&](std::size_t i) { return i < lines.size() ? std::string_view(lines[i]) : ""; };
    const ListEntryColumns read = ReadListEntry(line(0), line(1), line(2));
    EXPECT_EQ(ListedName(read), c.entry.Name);
    EXPECT_EQ(read.Volume, c.entry.OneLine ? "" : c.entry.Volume);
    EXPECT_EQ(read.OwnName, c.entry.OneLine ? "" : c.entry.OwnName);
    EXPECT_EQ(WithoutBlanks(read.Size), std::to_string(c.entry.Size));
    EXPECT_EQ(read.Date, c.entry.Date);
    EXPECT_EQ(read.Caption, WithoutBlanks(c.entry.Caption, BlankEnds::Trailing));
    EXPECT_EQ(read.MoreCaption, c.entry.OneLine ? "" : c.entry.MoreCaption);
  }
}

TEST(AreaListEntryFormat, ReadsItsColumnsAsViewsOfTheLines) {
  const std::string full =
      "MIXED.CASE        1234567890"
      "01-02-03"
      "  " +
      std::string(40, 'c') + "past 78";
  const struct {
    std::string first, second;
    const char *name, *size, *date, *bar, *caption, *more_bar, *more_caption;
  } cases[] = {
      {"", "", "", "", "", "", "", "", ""},
      {"SHORT", "", "SHORT", "", "", "", "", "", ""},
      {"NAME.EXT          123", "", "NAME.EXT      ", "123", "", "", "", "", ""},
      {full, "", "MIXED.CASE    ", "1234567890", "01-02-03", "  ", "cccccccccccccccccccccccccccccccccccccccc",
       "", ""},
      {"A.B                        211-02-93  one", std::string(36, ' ') + "| two", "A.B           ",
       "         2", "11-02-93", "  ", "one", "| ", "two"},
      // A second line that ends inside the bar gives only what it holds.
      {"A.B                        211-02-93", std::string(36, ' ') + "|", "A.B           ", "         2",
       "11-02-93", "", "", "|", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const ListEntryColumns read = ReadListEntry(c.first, c.second);
    EXPECT_EQ(read.Name, c.name);
    EXPECT_EQ(read.Size, c.size);
    EXPECT_EQ(read.Date, c.date);
    EXPECT_EQ(read.Bar, c.bar);
    EXPECT_EQ(read.Caption, c.caption);
    EXPECT_EQ(read.MoreBar, c.more_bar);
    EXPECT_EQ(read.MoreCaption, c.more_caption);
  }
  EXPECT_EQ(ListedName(ReadListEntry("  SP ACED.TXT      1")), "SPACED.TXT");
  // The third line's own name, a ": " of its own kept; a line of another form gives none.
  const ListEntryColumns own = ReadListEntry("", "", "    Volume CD1: deep sky: Orion.gif");
  EXPECT_EQ(own.Volume, "CD1");
  EXPECT_EQ(own.OwnName, "deep sky: Orion.gif");
  for (const char* other : {"    Keywords: ORION", "   Volume CD1: x", "    Volume CD1 x", ""})
    EXPECT_EQ(ReadListEntry("", "", other).OwnName, "") << other;
}

}  // namespace
}  // namespace tardex
