#include "door/catalogue/search_answers.hpp"

#include <filesystem>

#include "door/catalogue/catalogue_search.hpp"
#include "door/catalogue/file_finder.hpp"
#include "door/catalogue/match_list.hpp"
#include "door/core/session.hpp"
#include "door/core/terminal.hpp"
#include "platform/file_names.hpp"

namespace tardex {

namespace {

// The caller sees only the areas he may enter, as on the main menu.
bool MayEnter(const SearchPlace& place, int n) { return place.CallerLevel >= place.AreaLevels[n]; }

std::string ListFile(int n) { return "AREA" + std::to_string(n) + ".LST"; }

}  // namespace

bool IsWordSearch(std::string_view answer) { return !answer.empty() && answer[0] == '/'; }

SearchOutcome SearchByPattern(Session& s, const SearchPlace& place, const std::string& answer) {
  PatternFinds finds;
  for (int n = 1; n <= 4; ++n) {
    if (place.searching) place.searching(n);
    if (place.AbsentCatalogues[n]) continue;
    FindByPattern(ResolvePath(place.dir, CatalogueFile(n)), n, answer, MayEnter(place, n), finds);
    if (finds.exact)
      return ExactName{
          MakeTapeEntry(finds.exact->match, finds.exact->CatalogueNumber, place.settings, answer)};
  }
  if (finds.total == 0) return NothingFound{};
  std::vector<ListedFile> files;
  files.reserve(finds.listed.size());
  for (const CatalogueFind& find : finds.listed)
    files.push_back(
        {find.match.FileName, find.match.SizeText, place.settings.Areas[find.CatalogueNumber].Name, true});
  const auto picked = ChooseFromMatches(s, answer, files, finds.total);
  if (!picked) return ListShown{};
  const CatalogueFind& find = finds.listed[*picked];
  return EntryFromList{MakeTapeEntry(find.match, find.CatalogueNumber, place.settings, find.match.FileName)};
}

SearchOutcome SearchByWords(Session& s, const SearchPlace& place, const std::string& answer) {
  const std::vector<std::string> words = SearchWords(answer);
  if (words.empty()) return NothingFound{};
  FlushOutput(s.Devices);  // the lists take a while to read
  WordFinds finds;
  for (int n = 1; n <= 4; ++n) {
    // An area the sysop keeps no list for has nothing to search; a list that is there and cannot
    // be read ends the visit, as it does in the viewer.
    const std::string list = ResolvePath(place.dir, ListFile(n));
    std::error_code fault;
    const bool there = std::filesystem::exists(list, fault) || fault;
    if (MayEnter(place, n) && there) FindByWords(list, n, place.OneLineLists, words, finds);
  }
  return ChooseFromFinds(s, place, answer, finds);
}

SearchOutcome ChooseFromFinds(Session& s, const SearchPlace& place, const std::string& answer,
                              WordFinds& finds) {
  if (finds.total == 0) return NothingFound{};
  for (int n = 1; n <= 4; ++n)
    if (!place.AbsentCatalogues[n]) MarkOnTape(ResolvePath(place.dir, CatalogueFile(n)), finds.listed);
  std::vector<ListedFile> files;
  files.reserve(finds.listed.size());
  for (const ListFind& find : finds.listed)
    files.push_back({find.FileName, find.SizeText, place.settings.Areas[find.AreaNumber].Name, find.OnTape});
  const auto picked = ChooseFromMatches(s, answer, files, finds.total);
  if (!picked) return ListShown{};
  return NameFromList{files[*picked].FileName};
}

}  // namespace tardex
