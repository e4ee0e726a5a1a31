#pragma once
// The answers to the file request that name no file exactly: a wildcard name (STAR*.ZIP) lists
// the catalogue entries it matches, and "/" with words (/star trek) the area list entries that
// hold them; the caller takes one by its number.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "door/core/tape_entry.hpp"

namespace tardex {

struct DoorSettings;
struct Session;

// What a search needs to know of the session.
struct SearchPlace {
  const DoorSettings& settings;
  std::string dir;  // where the catalogues and lists are opened
  float CallerLevel = 0;
  std::array<float, 5> AreaLevels{};
  bool OneLineLists = false;
  // Catalogues missing from a folder that could not take them: searched as empty.
  std::array<bool, 5> AbsentCatalogues{};
  // Shown before each catalogue is read, as for a typed name.
  std::function<void(int catalogue)> searching;
};

// Whether the answer asks for a word search.
bool IsWordSearch(std::string_view answer);

struct SearchOutcome {
  // The answer was a catalogue name after all: the search ended there, as for a typed name.
  std::optional<TapeEntry> exact;
  // The catalogue entry the caller took from a wildcard's list: that entry, whatever catalogue
  // before it holds the same name.
  std::optional<TapeEntry> taken;
  // The name of the file the caller took from a word search's list, looked for as if typed.
  std::optional<std::string> picked;
  // Whether anything was found; when nothing was, nothing was shown.
  bool found = false;
};

SearchOutcome SearchByPattern(Session& s, const SearchPlace& place, const std::string& answer);
SearchOutcome SearchByWords(Session& s, const SearchPlace& place, const std::string& answer);

}  // namespace tardex
