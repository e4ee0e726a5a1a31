#pragma once
// The tape catalogues TLIST1.TXT to TLIST4.TXT: which files the tapes hold and how large they are.
// Every line is read the same way, by fixed columns: the name in 1-8, the extension in 10-12 and
// the size in 13-23, blanks dropped; whatever else a line holds is of no interest.
#include <optional>
#include <string>
#include <string_view>

#include "door/core/tape_entry.hpp"

namespace tardex {

struct DoorSettings;

// What the search takes from the matching line, in the catalogue's letter case.
struct CatalogueMatch {
  std::string FileName;
  std::string SizeText;
};

// The name a catalogue line gives: columns 1-8 and 10-12 without their blanks, joined by ".";
// with blank extension columns, columns 1-8 alone (a line blank in both gives ".").
std::string CatalogueName(std::string_view line);
// The size column's non-blank characters, unconverted.
std::string CatalogueSize(std::string_view line);

// Whether the line's name equals `upper_name`, which is already in capitals; a line with blank
// extension columns also matches its name with a dot after it (README and README.).
bool NameMatches(std::string_view line, std::string_view upper_name);

// Whether some catalogue line can match `upper_name`: a name holds no blank, and has at most
// eight characters, or a dot with at most eight characters before it and at most three after it.
bool CouldBeCatalogueName(std::string_view upper_name);

// One pass over the catalogue at `path` from its first line; the first line whose name equals
// `requested` (letter case ignored) wins. A catalogue that cannot be opened or read throws.
std::optional<CatalogueMatch> SearchCatalogue(const std::string& path, std::string_view requested);

// The bare file name of catalogue n (1-4).
std::string CatalogueFile(int n);

// The entry handed to the download pipeline for a match in catalogue n.
TapeEntry MakeTapeEntry(const CatalogueMatch& match, int n, const DoorSettings& settings,
                        const std::string& requested);

// Columns 1 to 23 are all a catalogue line is read for.
constexpr std::size_t kCatalogueColumns = 23;

}  // namespace tardex
