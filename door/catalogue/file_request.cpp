#include "door/catalogue/file_request.hpp"

#include <algorithm>
#include <variant>

#include "door/catalogue/archive_look.hpp"
#include "door/catalogue/catalogue_search.hpp"
#include "door/catalogue/folder_files.hpp"
#include "door/catalogue/name_pattern.hpp"
#include "door/catalogue/new_files.hpp"
#include "door/catalogue/search_answers.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/spine/colours.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/download/batch.hpp"
#include "door/download/eligibility.hpp"
#include "door/download/protocol.hpp"
#include "door/screens/screens.hpp"
#include "platform/letter_case.hpp"
#include "platform/switch_journal.hpp"

namespace tardex {

namespace {

// Reads the caller's answer in the box's Filename field, black on white.
std::string AskForName(Session& s) {
  ClearScreen(s);
  ShowFileInfoBox(s);
  SendInColour(s, TextColour::BrightGreen, CursorTo(17, 24) + "Enter The Filename or  Q to Quit");
  SendInColour(s, TextColour::BlackOnWhite, CursorTo(7, 36));
  return ReadLine(s, "");
}

// The word covers the prompt; black on white is then chosen again for the size to come. It is on
// both screens while the catalogues are read: it goes out before the first, and the same word
// written again for each later one goes with the answer, so the answer is one write.
void ShowSearching(Session& s, int catalogue) {
  SendInColour(s, TextColour::BrightRed, CursorTo(17, 20) + "               SEARCHING                   ");
  SendInColour(s, TextColour::BlackOnWhite, "");
  if (catalogue == 1) FlushOutput(s.Devices);
}

// The catalogues in order, lowest first; a catalogue is open only while it is searched. The
// searches of a batch's names show nothing of their own.
std::optional<TapeEntry> SearchCatalogues(Session& s, const std::string& requested, bool shown = true) {
  for (int n = 1; n <= 4; ++n) {
    if (shown) ShowSearching(s, n);
    if (s.Values.Run.AbsentCatalogues[n]) continue;  // missing, and the folder could not take it: empty
    const auto match = SearchCatalogue(SearchFilesOf(s.State).Catalogues[n], requested);
    if (match) return MakeTapeEntry(*match, n, s.Values.Settings, requested);
  }
  return std::nullopt;
}

const std::string kFindHint = "Try * and ? in a name (STAR*.ZIP), /words to search the lists, or /new";

// The caller's typed name reaches the sysop's screen without being obeyed there. A message too
// wide for the row starts at its left edge.
void NotFound(Session& s, const std::string& requested) {
  ClearScreen(s);
  const std::string message = "Sorry " + requested + " was not found";
  SendColoured(s, CursorTo(12, CentredColumn(message.size())));
  SendLine(s, message, Origin::Outside);
  SendInColour(s, TextColour::BrightWhite, CursorTo(14, CentredColumn(kFindHint.size())) + kFindHint);
  PressAnyKey(s);
  ClearScreen(s);
}

// The size stands in the box, still black on white, and the SEARCHING line is wiped.
Next HandOver(Session& s, const TapeEntry& entry) {
  if (!CheckAreaAccess(s, s.Values.AreaLevels[entry.CatalogueNumber])) return Next::MainMenu;
  SendColoured(s, CursorTo(8, 36));
  SendColoured(s, entry.SizeText, Origin::Outside);
  SendInColour(s, TextColour::BrightRed, CursorTo(17, 1) + std::string(80, ' '));
  if (ListedAsEmpty(entry)) return EmptyFileNotice(s, entry);
  return SelectProtocol(s, entry);
}

SearchPlace PlaceOf(Session& s) {
  return SearchPlace{s.Values.Settings,
                     SearchFilesOf(s.State),
                     s.Values.CallerLevel,
                     s.Values.AreaLevels,
                     s.Values.Run.RbbsLists,
                     s.Values.Run.AbsentCatalogues,
                     [&s](int n) { ShowSearching(s, n); }};
}

// A name the caller typed, or took from a list, searched in the catalogues one after the other.
Next SearchForName(Session& s, const std::string& requested) {
  const auto entry = SearchCatalogues(s, requested);
  if (entry) return HandOver(s, *entry);
  NotFound(s, requested);
  return Next::FileRequest;
}

// A file taken from a list goes on as if its name had been typed at the prompt: the request's
// screen with the name in its field.
void ShowTakenName(Session& s, const std::string& name) {
  ShowFileInfoBox(s);
  SendInColour(s, TextColour::BrightGreen, CursorTo(17, 24) + "Enter The Filename or  Q to Quit");
  SendInColour(s, TextColour::BlackOnWhite, CursorTo(7, 36));
  SendColoured(s, name, Origin::Outside);
  SendColoured(s, CursorTo(22, 1));
}

// An entry of a wildcard's list is that entry, not the first catalogue's of the same name.
Next TakeEntryFromList(Session& s, const TapeEntry& entry) {
  ShowTakenName(s, entry.FileName);
  ShowSearching(s, entry.CatalogueNumber);
  return HandOver(s, entry);
}

Next TakeFromList(Session& s, const std::string& name) {
  ShowTakenName(s, name);
  return SearchForName(s, name);
}

// Several files from a list: each entry of a wildcard's list as it is, each name of a word
// search's looked for in the catalogues as if typed.
Next TakeBatchFromList(Session& s, const std::vector<ListPick>& picks) {
  std::vector<BatchPick> batch;
  for (const ListPick& pick : picks) {
    if (pick.Entry) {
      batch.push_back({*pick.Entry, ""});
      continue;
    }
    std::optional<TapeEntry> entry;
    if (pick.OnTape) entry = SearchCatalogues(s, pick.FileName, false);
    if (entry)
      batch.push_back({*entry, ""});
    else
      batch.push_back({TapeEntry{pick.FileName, "", 0, "", "", pick.FileName}, "not on tape"});
  }
  return TakeBatch(s, batch);
}

// The names of an answer of several, parted by blanks.
std::vector<std::string> TypedNames(const std::string& requested) {
  std::vector<std::string> names;
  std::size_t from = 0;
  while (from < requested.size()) {
    const std::size_t blank = requested.find_first_of(" \t", from);
    const std::size_t end = blank == std::string::npos ? requested.size() : blank;
    if (end > from) names.push_back(requested.substr(from, end - from));
    from = end + 1;
  }
  return names;
}

// Several names typed at the prompt, each searched as a typed name is. No catalogue name holds a
// blank, so an answer none of whose names is found is one name not found, as it always was.
std::optional<Next> SearchForNames(Session& s, const std::vector<std::string>& names) {
  std::vector<BatchPick> batch;
  bool any = false;
  for (const std::string& name : names) {
    if (const auto entry = SearchCatalogues(s, name, false)) {
      batch.push_back({*entry, ""});
      any = true;
    } else {
      batch.push_back({TapeEntry{name, "", 0, "", "", name}, "was not found"});
    }
  }
  if (!any) return std::nullopt;
  return TakeBatch(s, batch);
}

// One routine for each kind of outcome, chosen by std::visit.
template <class... Routines>
struct Overloaded : Routines... {
  using Routines::operator()...;
};
// Spelled out for the compilers that do not deduce an aggregate's arguments themselves.
template <typename... Routines>
Overloaded(Routines...) -> Overloaded<Routines...>;

// A wildcard name, words after "/", or /new: the list of what they found, or the not-found message.
Next SearchForAnswer(Session& s, const std::string& requested) {
  const SearchOutcome outcome = IsNewFilesAsk(requested)  ? SearchNewFiles(s, PlaceOf(s), requested)
                                : IsWordSearch(requested) ? SearchByWords(s, PlaceOf(s), requested)
                                                          : SearchByPattern(s, PlaceOf(s), requested);
  return std::visit(Overloaded{
                        [&](const ExactName& found) { return HandOver(s, found.Entry); },
                        [&](const EntryFromList& taken) { return TakeEntryFromList(s, taken.Entry); },
                        [&](const NameFromList& taken) { return TakeFromList(s, taken.FileName); },
                        [&](const PicksFromList& taken) { return TakeBatchFromList(s, taken.Picks); },
                        [](const ListShown&) { return Next::FileRequest; },
                        [&](const NothingFound&) {
                          NotFound(s, requested);
                          return Next::FileRequest;
                        },
                    },
                    outcome);
}

// The lists and catalogues are searched only once a switch a killed tardex-index left is
// finished: never the lists of one run beside the map of another.
void SettleCatalogues(Session& s) {
  std::string fault;
  if (!SettleSwitch(s.State.CurrentDir, fault)) throw RunError{kFileAccessError, fault, 0, true};
}

}  // namespace

// A file failure from here on ends the session through the trap of the caller's visit.
Next FileRequest(Session& s) {
  CheckRequestAllowance(s);
  const std::string requested = AskForName(s);
  SendColoured(s, CursorTo(22, 1));
  if (EqualIgnoringCase(requested, "Q")) return Next::MainMenu;
  SettleCatalogues(s);
  // Only an answer that no catalogue name can be is searched another way; a word search that
  // could be a name is first searched as one. A word without a dot is taken for a word.
  if (IsLookAsk(requested)) return LookInside(s, requested);
  if (IsNewFilesAsk(requested)) return SearchForAnswer(s, requested);
  if (IsWordSearch(requested) && requested.find('.') != std::string::npos &&
      CouldBeCatalogueName(UpperCase(requested))) {
    if (const auto entry = SearchCatalogues(s, requested)) return HandOver(s, *entry);
  } else if (!IsWordSearch(requested) && !HasWildcard(requested)) {
    if (const auto names = TypedNames(requested); names.size() > 1)
      if (const auto next = SearchForNames(s, names)) return *next;
    return SearchForName(s, requested);
  }
  return SearchForAnswer(s, requested);
}

}  // namespace tardex
