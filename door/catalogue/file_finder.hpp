#pragma once
// Files found without their exact name: catalogue lines a wildcard matches, area list entries
// holding every word. Only the first matches are kept, the rest counted: memory stays the same.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/catalogue/catalogue_search.hpp"
#include "door/catalogue/name_pattern.hpp"

namespace tardex {

// No more than this many matches are listed.
constexpr std::size_t kListedMatches = 500;

struct CatalogueFind {
  CatalogueMatch Match;
  int CatalogueNumber = 0;
};

struct PatternFinds {
  std::vector<CatalogueFind> Listed;  // the first matches, in catalogue order
  long Total = 0;                     // every match of the catalogues that are listed
  // A line that gives the answer exactly, which then is a name like any typed one.
  std::optional<CatalogueFind> Exact;
};

// One pass over catalogue n at `path` for the answer, a wildcard name. The matches of a catalogue
// that is not `listed` (its area is above the caller's level) are not kept or counted; a line
// that gives the answer exactly is looked for in every catalogue, and ends the search. A
// catalogue that cannot be opened or read throws.
void FindByPattern(const std::string& path, int n, std::string_view answer, bool listed, PatternFinds& finds);

struct ListFind {
  std::string FileName;  // the non-blank characters of the entry's name columns
  int AreaNumber = 0;
  // Filled by MarkOnTape: the size in the first catalogue that holds the name.
  bool OnTape = false;
  std::string SizeText;
};

struct WordFinds {
  std::vector<ListFind> Listed;
  long Total = 0;
};

// The words of an answer that begins with "/": what stands after it, parted at blanks, in
// capitals. "/star trek" asks for STAR and TREK.
std::vector<std::string> SearchWords(std::string_view answer);

// One pass over the area list of area n at `path`, entries of three lines unless `one_line`:
// every entry whose name (columns 1-14 of its first line) or description (columns 39-78 of its
// first and second lines) holds every word, letter case ignored.
// No words find nothing. A list that ends inside an entry throws, as in the viewer. `block` is
// the reader's.
void FindByWords(const std::string& path, int n, bool one_line, const std::vector<std::string>& words,
                 WordFinds& finds, std::size_t block = 256 * 1024);

// One pass over a catalogue for the listed names it holds that no earlier catalogue held.
void MarkOnTape(const std::string& catalogue, std::vector<ListFind>& listed);

}  // namespace tardex
