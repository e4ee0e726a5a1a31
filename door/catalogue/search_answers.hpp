#pragma once
// The answers to the file request that name no file exactly: a wildcard name (STAR*.ZIP) lists
// the catalogue entries it matches, and "/" with words (/star trek) the area list entries that
// hold them; the caller takes one by its number.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "door/core/records/tape_entry.hpp"

namespace tardex {

struct DoorSettings;
struct FolderFiles;
struct Session;
struct WordFinds;

// What a search needs to know of the session.
struct SearchPlace {
  const DoorSettings& Settings;
  const FolderFiles& Files;  // the catalogues and lists of the current folder
  float CallerLevel = 0;
  std::array<float, 5> AreaLevels{};
  bool OneLineLists = false;
  // Catalogues missing from a folder that could not take them: searched as empty.
  std::array<bool, 5> AbsentCatalogues{};
  // Shown before each catalogue is read, as for a typed name.
  std::function<void(int catalogue)> Searching;
};

// Whether the answer asks for a word search.
bool IsWordSearch(std::string_view answer);

// The answer was a catalogue name after all: the search ended there, as for a typed name.
struct ExactName {
  TapeEntry Entry;
};
// The catalogue entry the caller took from a wildcard's list: that entry, whatever catalogue
// before it holds the same name.
struct EntryFromList {
  TapeEntry Entry;
};
// The name of the file the caller took from a word search's list, looked for as if typed.
struct NameFromList {
  std::string FileName;
};
// One file of several the caller took from a list at once: a wildcard's catalogue entry, or a
// word search's name to be looked for as if typed (one the list showed as not on tape stays so).
struct ListPick {
  std::optional<TapeEntry> Entry;
  std::string FileName;
  bool OnTape = true;
};
// Several files taken from a list at once, in the caller's order: a batch.
struct PicksFromList {
  std::vector<ListPick> Picks;
};
// A list was shown and the caller took nothing from it.
struct ListShown {};
// Nothing was found, and so nothing was shown.
struct NothingFound {};

// What a wildcard or word search came to: one of these.
using SearchOutcome =
    std::variant<NothingFound, ExactName, EntryFromList, NameFromList, PicksFromList, ListShown>;

SearchOutcome SearchByPattern(Session& s, const SearchPlace& place, const std::string& answer);
SearchOutcome SearchByWords(Session& s, const SearchPlace& place, const std::string& answer);

// Area list names found (by words, or as new files), listed in their order for the caller to take
// one or several, as the word search lists them: the size and whether it is on tape from the
// catalogues.
SearchOutcome ChooseFromFinds(Session& s, const SearchPlace& place, const std::string& answer,
                              WordFinds& finds);

}  // namespace tardex
