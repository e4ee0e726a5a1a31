#pragma once
// The search of the tape catalogues TLIST1.TXT to TLIST4.TXT for the file a caller names. Every
// line is read the same way, by its fixed columns (formats/catalogue_line.hpp), blanks dropped.
#include <optional>
#include <string>
#include <string_view>

#include "door/core/records/tape_entry.hpp"
#include "formats/catalogue_line.hpp"

namespace tardex {

struct DoorSettings;

// What the search takes from the matching line, in the catalogue's letter case.
struct CatalogueMatch {
  std::string FileName;
  std::string SizeText;
};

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

}  // namespace tardex
