#pragma once
// A line of the tape catalogues TLIST1.TXT to TLIST4.TXT: which file a tape holds, under which
// name, and how large it is. tardex-index writes it; the door reads it, by its fixed columns only:
//   columns 1-8    the name                 columns 10-12  the extension (blank: none)
//   columns 13-23  the size, right-aligned  columns 26-33  the date, MM-DD-YY
// then "  vol " and the volume's name, and, where the name the caller asks for is not the file's
// own, two blanks and the file's own name. The door reads nothing past column 23.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/fixed_columns.hpp"

namespace tardex {

inline constexpr ColumnSpan kCatalogueName{1, 8};
inline constexpr ColumnSpan kCatalogueExtension{10, 12};
inline constexpr ColumnSpan kCatalogueSize{13, 23};
inline constexpr ColumnSpan kCatalogueDate{26, 33};

// Columns 1 to 23 are all a catalogue line is read for.
inline constexpr std::size_t kCatalogueColumns = kCatalogueSize.Last;

// The largest size the size column holds: eleven digits.
inline constexpr std::uint64_t kLargestCatalogueSize = LargestIn(kCatalogueSize.Width());

// What tardex-index writes on a line.
struct CatalogueLine {
  std::string_view Stem;       // the name the caller asks for, before its dot: 1 to 8 characters
  std::string_view Extension;  // after it: at most 3, none for a name without a dot
  std::uint64_t Size = 0;
  std::string_view Date;     // MM-DD-YY
  std::string_view Volume;   // the volume's name as the volumes table gives it
  std::string_view OwnName;  // the file's own name where the caller's is another, else empty
};

// Appends the line and its CR LF to `out`. False, and nothing appended, where a field does not
// fit its columns: a stem of no characters or more than 8, an extension of more than 3, a blank
// in either (the reader drops blanks, so it could not give the name back), a size of more than
// eleven digits, a date not of 8 characters.
bool AppendCatalogueLine(std::string& out, const CatalogueLine& line);

// The door's reading of a line: its columns as views of it, blanks and all; a line that ends
// sooner gives what it has. Nothing is copied, for the passes over every line.
struct CatalogueColumns {
  std::string_view Name;
  std::string_view Extension;
  std::string_view Size;
};

constexpr CatalogueColumns ReadCatalogueLine(std::string_view line) {
  return {kCatalogueName.Of(line), kCatalogueExtension.Of(line), kCatalogueSize.Of(line)};
}

// The name a line gives: its name and extension columns without their blanks, joined by ".";
// with blank extension columns, the name columns alone (a line blank in both gives ".").
std::string CatalogueName(std::string_view line);
// The size column's non-blank characters, unconverted.
std::string CatalogueSize(std::string_view line);

}  // namespace tardex
