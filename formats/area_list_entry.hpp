#pragma once
// An entry of the area lists AREA1.LST to AREA4.LST: the file descriptions a caller pages through
// and searches by words. tardex-index writes it; the door shows and searches it by its fixed
// columns. The first line of an entry:
//   columns 1-14   the name                 columns 19-28  the size, right-aligned
//   columns 29-36  the date, MM-DD-YY       columns 39-78  the description
// A board that keeps three lines an entry (every board but RBBS) has a second line under it,
// "| " in columns 37-38 and the description's second part from column 39 (a line of nothing where
// the description fits the first), and a third: "    Volume ", the volume's name, ": " and the
// file's own name with its folders, as long as the volume spells it. The word search reads that
// name whole; of the first two lines nothing from column 79 on is shown or searched. One-line
// (RBBS) lists have no third line, and so no own name to search.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/fixed_columns.hpp"

namespace tardex {

inline constexpr ColumnSpan kListName{1, 14};
inline constexpr ColumnSpan kListSize{19, 28};
inline constexpr ColumnSpan kListDate{29, 36};
inline constexpr ColumnSpan kListBar{37, 38};  // blank on the first line, "| " on the second
inline constexpr ColumnSpan kListCaption{39, 78};

inline constexpr std::size_t kListColumns = kListCaption.Last;

// The largest size the size column holds: ten digits, one fewer than a catalogue line's.
inline constexpr std::uint64_t kLargestListSize = LargestIn(kListSize.Width());

// The lines of one entry.
constexpr std::size_t ListEntryLines(bool one_line) { return one_line ? 1 : 3; }

// What tardex-index writes for a file.
struct ListEntry {
  std::string_view Name;  // the name the caller asks for
  std::uint64_t Size = 0;
  std::string_view Date;         // MM-DD-YY
  std::string_view Caption;      // the description's first line, at most 40 characters
  std::string_view MoreCaption;  // its second, on three-line lists only
  std::string_view Volume;       // the volume's name as the volumes table gives it
  std::string_view OwnName;      // the file's own name
  bool OneLine = false;          // the board keeps one line an entry
};

// Appends the entry's lines, each with its CR LF, to `out`; the first line without blanks at its
// end. False, and nothing appended, where a field does not fit its columns: a name of no
// characters, more than 14 or with a blank in it, a size of more than ten digits, a date not of 8
// characters, a description line of more than 40.
bool AppendListEntry(std::string& out, const ListEntry& entry);

// The door's reading of an entry: the columns of its first two lines as views of them, blanks and
// all; a line that ends sooner gives what it has; the third line's volume and own name, empty
// when the line is not of that form. Nothing is copied, for the word search's pass.
struct ListEntryColumns {
  std::string_view Name, Size, Date, Bar, Caption;  // of the first line
  std::string_view MoreBar, MoreCaption;            // of the second
  std::string_view Volume, OwnName;                 // of the third
};

inline constexpr std::string_view kListVolumeLead = "    Volume ";

constexpr ListEntryColumns ReadListEntry(std::string_view first, std::string_view second = {},
                                         std::string_view third = {}) {
  ListEntryColumns entry;
  entry.Name = kListName.Of(first);
  entry.Size = kListSize.Of(first);
  entry.Date = kListDate.Of(first);
  entry.Bar = kListBar.Of(first);
  entry.Caption = kListCaption.Of(first);
  entry.MoreBar = kListBar.Of(second);
  entry.MoreCaption = kListCaption.Of(second);
  if (third.substr(0, kListVolumeLead.size()) == kListVolumeLead) {
    // A volume's name comes from the sysop's table and holds no blank; the own name may.
    const std::string_view rest = third.substr(kListVolumeLead.size());
    const std::size_t colon = rest.find(": ");
    if (colon != std::string_view::npos) {
      entry.Volume = rest.substr(0, colon);
      entry.OwnName = rest.substr(colon + 2);
    }
  }
  return entry;
}

// The name an entry gives: its name columns without their blanks.
std::string ListedName(const ListEntryColumns& entry);

}  // namespace tardex
