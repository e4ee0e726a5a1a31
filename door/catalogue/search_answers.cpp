/*
 * Turns a wildcard or a slash search into a list the caller picks from, and the pick into a
 * SearchOutcome. Both searches walk areas 1 to 4, gather finds, show them through
 * ChooseFromMatches and map the picked indexes back. A wildcard pick carries its finished tape
 * entry, while a word or new-file pick carries only a name. ChooseFromFinds is the shared second
 * half for finds that come from lists.
 */
#include "door/catalogue/search_answers.hpp"

#include <filesystem>

#include "door/catalogue/catalogue_search.hpp"
#include "door/catalogue/file_finder.hpp"
#include "door/catalogue/match_list.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/terminal.hpp"

namespace tardex {

namespace {

// The caller sees only the areas he may enter, as on the main menu.
bool MayEnter(const SearchPlace& place, int n) { return place.CallerLevel >= place.AreaLevels[n]; }

}  // namespace

// "/new 30" passes this test too, so IsNewFilesAsk has to be asked first or it is searched as
// words.
bool IsWordSearch(std::string_view answer) { return !answer.empty() && answer[0] == '/'; }

SearchOutcome SearchByPattern(Session& s, const SearchPlace& place, const std::string& answer) {
  PatternFinds finds;
  for (int n = 1; n <= 4; ++n) {
    if (place.Searching) place.Searching(n);
    if (place.AbsentCatalogues[n]) continue;
    FindByPattern(place.Files.Catalogues[n], n, answer, MayEnter(place, n), finds);
    // Checked after each catalogue: an exact name in catalogue 2 drops the matches gathered so far
    // and leaves 3 and 4 unread.
    if (finds.Exact)
      return ExactName{
          MakeTapeEntry(finds.Exact->Match, finds.Exact->CatalogueNumber, place.Settings, answer)};
  }
  if (finds.Total == 0) return NothingFound{};
  std::vector<ListedFile> files;
  files.reserve(finds.Listed.size());
  for (const CatalogueFind& find : finds.Listed)
    files.push_back(
        {find.Match.FileName, find.Match.SizeText, place.Settings.Areas[find.CatalogueNumber].Name, true});
  const auto picked = ChooseFromMatches(s, answer, files, finds.Total);
  if (picked.empty()) return ListShown{};
  // An index picked from `files` also serves for finds.Listed, because both hold the same finds in
  // the same order.
  const auto entry_of = [&](std::size_t i) {
    const CatalogueFind& find = finds.Listed[i];
    return MakeTapeEntry(find.Match, find.CatalogueNumber, place.Settings, find.Match.FileName);
  };
  if (picked.size() == 1) return EntryFromList{entry_of(picked[0])};
  PicksFromList batch;
  for (const std::size_t i : picked) batch.Picks.push_back({entry_of(i), files[i].FileName, true});
  return batch;
}

SearchOutcome SearchByWords(Session& s, const SearchPlace& place, const std::string& answer) {
  const std::vector<std::string> words = SearchWords(answer);
  if (words.empty()) return NothingFound{};
  FlushOutput(s.Devices);  // the lists take a while to read
  WordFinds finds;
  for (int n = 1; n <= 4; ++n) {
    // An area the sysop keeps no list for has nothing to search; a list that is there and cannot
    // be read ends the visit, as it does in the viewer.
    const std::string& list = place.Files.Lists[n];
    std::error_code fault;
    // A missing list leaves `fault` clear and is skipped; a failed look sets it, so FindByWords
    // still tries the file.
    const bool there = std::filesystem::exists(list, fault) || fault;
    if (MayEnter(place, n) && there) FindByWords(list, n, place.OneLineLists, words, finds);
  }
  return ChooseFromFinds(s, place, answer, finds);
}

SearchOutcome ChooseFromFinds(Session& s, const SearchPlace& place, const std::string& answer,
                              WordFinds& finds) {
  if (finds.Total == 0) return NothingFound{};
  // Comes before the rows are built, since they copy SizeText and OnTape, and new files arrive
  // with an empty size and OnTape false.
  for (int n = 1; n <= 4; ++n)
    if (!place.AbsentCatalogues[n]) MarkOnTape(place.Files.Catalogues[n], finds.Listed);
  std::vector<ListedFile> files;
  files.reserve(finds.Listed.size());
  for (const ListFind& find : finds.Listed)
    files.push_back({find.FileName, find.SizeText, place.Settings.Areas[find.AreaNumber].Name, find.OnTape});
  const auto picked = ChooseFromMatches(s, answer, files, finds.Total);
  if (picked.empty()) return ListShown{};
  if (picked.size() == 1) return NameFromList{files[picked[0]].FileName};
  PicksFromList batch;
  // Without an entry, each pick keeps its OnTape flag beside the name.
  for (const std::size_t i : picked)
    batch.Picks.push_back({std::nullopt, files[i].FileName, files[i].OnTape});
  return batch;
}

}  // namespace tardex
