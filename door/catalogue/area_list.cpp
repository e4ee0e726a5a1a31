#include "door/catalogue/area_list.hpp"

#include <algorithm>

#include "door/catalogue/text_lines.hpp"
#include "door/core/spine/colours.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/terminal.hpp"
#include "formats/area_list_entry.hpp"
#include "platform/file_names.hpp"

namespace tardex {

namespace {

constexpr int kFirstRow = 4;  // below the title
constexpr int kLaterRow = 2;  // later pages have no title
constexpr int kLastRow = 21;  // an entry that ends below this fills the page

// Centred on the top row; a name too wide for the row starts at its left edge.
void ShowTitle(Session& s, const std::string& name) {
  const std::string stars(kTitleStars);
  const int column = CentredColumn(stars.size() + name.size() + stars.size());
  SendInColour(s, TextColour::BrightWhite, CursorTo(1, column) + stars);
  SendInColour(s, TextColour::BrightGreen, name);
  SendInColour(s, TextColour::BrightWhite, stars);
}

// The list is the sysop's file: its bytes reach the caller as they stand but do not drive the
// sysop's own terminal. A piece goes out right behind its colour code (and its position, if any).
void SendListPiece(Session& s, TextColour colour, std::string_view lead, std::string_view text) {
  SendInColour(s, colour, lead);
  SendColoured(s, text, Origin::Outside);
}

// The first line's pieces close up: the blanks between its name and size columns are not shown,
// and one blank stands before the date.
void ShowFirstLine(Session& s, int row, const ListEntryColumns& entry) {
  SendListPiece(s, TextColour::BrightGreen, CursorTo(row, 2), entry.Name);
  SendListPiece(s, TextColour::BrightMagenta, "", entry.Size);
  SendListPiece(s, TextColour::BrightWhite, " ", entry.Date);
  SendListPiece(s, TextColour::BrightMagenta, "", entry.Bar);
  SendListPiece(s, TextColour::Yellow, "", entry.Caption);
}

// Under the same pieces of the first line.
void ShowSecondLine(Session& s, int row, const ListEntryColumns& entry) {
  constexpr std::size_t kUnder = kListName.Width() + kListSize.Width() + 1 + kListDate.Width();
  SendListPiece(s, TextColour::BrightMagenta, CursorTo(row, 2) + std::string(kUnder, ' '), entry.MoreBar);
  SendListPiece(s, TextColour::Yellow, "", entry.MoreCaption);
}

std::string NextLineOfEntry(TextLineReader& list, const std::string& path) {
  std::string_view line;
  if (!list.Next(line)) throw RunError{kInputPastEnd, path + ": the list ends inside an entry"};
  return std::string(line);
}

// Returns the caller's answer to the page prompt.
std::string PagePrompt(Session& s) {
  WaitSeconds(s, 2);
  SendInColour(s, TextColour::BrightGreen, CursorTo(23, 23) + std::string(kPagePrompt));
  std::string answer = ReadLine(s, "");
  ClearScreen(s);
  return answer;
}

}  // namespace

AreaChoice ChooseArea(const CallerValues& values, int area) {
  return AreaChoice{area, "AREA" + std::to_string(area) + ".LST", values.AreaLevels[area],
                    values.Settings.Areas[area].Name};
}

void ShowAreaList(Session& s, const AreaChoice& choice) {
  ClearScreen(s);
  const std::string path = ResolvePath(s.State.CurrentDir, choice.ListFile);
  TextLineReader list(path, kListColumns);
  ShowTitle(s, choice.DisplayName);
  const bool three_lines = !s.Values.Run.RbbsLists;
  int row = kFirstRow;
  std::string answer;
  std::string_view line;
  while (answer != "Q" && answer != "q" && list.Next(line)) {
    const std::string first(line);  // the reader's view does not outlive the next read
    std::string second;
    if (three_lines) {
      second = NextLineOfEntry(list, path);
      NextLineOfEntry(list, path);  // the third line is read and not shown
    }
    const ListEntryColumns entry = ReadListEntry(first, second);
    ShowFirstLine(s, row, entry);
    if (three_lines) ShowSecondLine(s, ++row, entry);
    SendInColour(s, TextColour::BrightRed, CursorTo(++row, 1) + std::string(79, '*'));
    if (++row > kLastRow) {
      row = kLaterRow;
      answer = PagePrompt(s);
    }
  }
  list.Close();
  if (answer == "Q" || answer == "q") return;
  SendText(s, CursorTo(22, 27) + "PRESS ANY KEY TO CONTINUE");
  ReadLine(s, "");
}

}  // namespace tardex
