#include "door/catalogue/archive_look.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "door/catalogue/area_list.hpp"
#include "door/catalogue/catalogue_search.hpp"
#include "door/catalogue/folder_files.hpp"
#include "door/catalogue/match_list.hpp"
#include "door/core/spine/colours.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/download/archive_members.hpp"
#include "door/download/eligibility.hpp"
#include "door/download/transfer.hpp"
#include "formats/blanks.hpp"
#include "formats/shown_text.hpp"
#include "platform/cp437.hpp"

namespace tardex {

namespace {

constexpr int kFirstRow = 4;
constexpr std::size_t kNameWidth = 52;

std::string Cell(const std::string& text, std::size_t width, bool right = false) {
  if (text.size() >= width) return text.substr(0, width);
  const std::string blanks(width - text.size(), ' ');
  return right ? blanks + text : text + blanks;
}

// Names inside an archive come from whoever packed it: a control character in one is shown as
// \e or \xNN, never obeyed by the caller's terminal or the sysop's. They are UTF-8 in most
// archives made today, the board's code page in old ones: the door shows its own code page.
std::string ShownName(const std::string& name) {
  if (IsWideUtf8(name)) return Utf8TextToCp437(ShownEscaped(name));
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f)
      shown += ShownEscaped(std::string_view(&c, 1));
    else
      shown += c;
  }
  return shown;
}

std::string DateText(const std::optional<std::int64_t>& date) {
  if (!date) return "";
  const std::time_t t = static_cast<std::time_t>(*date);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

// The description's lines, each cut to the screen; its end-of-file mark ends it.
void AddDescription(std::vector<std::string>& rows, const std::string& text) {
  const std::string_view all(text.data(), std::min(text.size(), text.find('\x1a')));
  std::size_t from = 0;
  while (from < all.size()) {
    std::size_t end = all.find('\n', from);
    if (end == std::string_view::npos) end = all.size();
    std::string line(WithoutBlanks(all.substr(from, end - from), BlankEnds::Trailing));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.push_back(ShownName(line).substr(0, 78));
    from = end + 1;
  }
}

// A message where the list would stand, until the caller presses a key.
void ShowNote(Session& s, const std::string& message) {
  ClearScreen(s);
  SendInColour(s, TextColour::BrightWhite, CursorTo(12, CentredColumn(message.size())));
  SendColoured(s, message, Origin::Outside);
  PressAnyKey(s);
  ClearScreen(s);
}

// The rows a page at a time, under the title, with the lists' page prompt.
void ShowRows(Session& s, const std::string& name, const std::vector<std::string>& rows) {
  const std::string title = "Inside " + name;
  for (std::size_t first = 0; first < rows.size(); first += kMatchesPerPage) {
    ClearScreen(s);
    SendInColour(s, TextColour::BrightWhite, CursorTo(1, CentredColumn(title.size())));
    SendColoured(s, title, Origin::Outside);
    const std::size_t last = std::min(rows.size(), first + kMatchesPerPage);
    for (std::size_t i = first; i < last; ++i) {
      SendInColour(s, TextColour::BrightGreen, CursorTo(kFirstRow + static_cast<int>(i - first), 1));
      SendColoured(s, rows[i], Origin::Outside);
    }
    SendInColour(s, TextColour::BrightGreen, CursorTo(23, 23) + std::string(kPagePrompt));
    if (ReadAnswer(s, "") == "Q") break;
  }
  ClearScreen(s);
}

// The catalogue entry the look is of: the first catalogue that holds the name, as for a typed one.
std::optional<TapeEntry> FindEntry(Session& s, const std::string& name) {
  for (int n = 1; n <= 4; ++n) {
    if (s.Values.Run.AbsentCatalogues[n]) continue;
    const auto match = SearchCatalogue(SearchFilesOf(s.State).Catalogues[n], name);
    if (match) return MakeTapeEntry(*match, n, s.Values.Settings, name);
  }
  return std::nullopt;
}

// The name the answer gives: after the "?", or the file of that number in the last list.
std::optional<std::string> AskedName(Session& s, const std::string& answer) {
  const std::string asked(WithoutBlanks(std::string_view(answer).substr(1)));
  const bool number = !asked.empty() && asked.size() <= 4 &&
                      std::all_of(asked.begin(), asked.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!number) return asked;
  const std::size_t n = std::stoul(asked);
  if (n >= 1 && n <= s.State.ShownList.size()) return s.State.ShownList[n - 1];
  ShowNote(s, s.State.ShownList.empty() ? "No list was shown yet: ?NAME looks inside a file by its name"
                                        : "The last list has no file " + asked);
  return std::nullopt;
}

}  // namespace

bool IsLookAsk(std::string_view answer) {
  return answer.size() > 1 && answer[0] == '?' && !WithoutBlanks(answer.substr(1)).empty();
}

void RememberShownList(Session& s, const std::vector<ListedFile>& files) {
  s.State.ShownList.clear();
  for (const ListedFile& file : files) s.State.ShownList.push_back(file.FileName);
}

std::optional<std::vector<std::string>> LookRows(const std::string& path) {
  std::string fault;
  const auto listing = ReadArchiveMembers(path, fault);
  if (!listing) return std::nullopt;
  std::vector<std::string> rows;
  std::string count = std::to_string(listing->Total) + (listing->Total == 1 ? " file" : " files");
  if (static_cast<long>(listing->Members.size()) < listing->Total)
    count += ", the first " + std::to_string(listing->Members.size()) + " listed";
  rows.push_back(count);
  for (const ArchiveMember& member : listing->Members)
    rows.push_back(Cell(ShownName(member.Name), kNameWidth) + Cell(std::to_string(member.Size), 12, true) + "  " +
                   DateText(member.Date));
  if (!listing->Description.empty()) {
    rows.emplace_back();
    AddDescription(rows, listing->Description);
  }
  return rows;
}

Next LookInside(Session& s, const std::string& answer) {
  const auto name = AskedName(s, answer);
  if (!name) return Next::FileRequest;
  const auto entry = FindEntry(s, *name);
  if (!entry) {
    ShowNote(s, "Sorry " + *name + " was not found");
    return Next::FileRequest;
  }
  if (!CheckAreaAccess(s, s.Values.AreaLevels[entry->CatalogueNumber])) return Next::MainMenu;
  std::vector<std::string> notes;
  const auto restored = RestoreForLook(s, *entry, notes);
  for (std::size_t i = 0; i < notes.size(); ++i) NoteForSysop(s.Devices.Console, 20 + static_cast<int>(i), notes[i]);
  if (!restored) {
    ShowNote(s, entry->FileName + " could not be restored from tape to look inside");
    return Next::FileRequest;
  }
  if (const auto rows = LookRows(*restored))
    ShowRows(s, entry->FileName, *rows);
  else
    ShowNote(s, entry->FileName + " is not an archive the door can look inside");
  return Next::FileRequest;
}

}  // namespace tardex
