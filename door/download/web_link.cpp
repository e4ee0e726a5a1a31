#include "door/download/web_link.hpp"

#include <algorithm>
#include <memory>

#include "door/core/records/errors.hpp"
#include "door/core/spine/colours.hpp"
#include "door/core/spine/error_log.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/spine/watchdogs.hpp"
#include "door/download/protocol.hpp"
#include "door/download/qr_blocks.hpp"
#include "formats/number_text.hpp"
#include "platform/cp437.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"
#include "web/links/link_address.hpp"
#include "web/links/link_table.hpp"

namespace tardex {

namespace {

using links::LinkProgress;
using links::LinkState;
using links::LinkTable;

// The last row the door draws on; the caller's screen has one below it.
constexpr int kLastRow = 23;
// The waiting screen reads the table about once a second, while it also reads keys.
constexpr double kProgressEvery = 1.0;
// The rows of the one-file screen, counted from the first below the address.
constexpr int kWaitingRow = 8;
constexpr int kProgressRow = 10;
constexpr int kGiveUpRow = 12;

std::string DoorFolderOf(const Session& s) {
  return s.Values.Run.DoorFolder.empty() ? s.State.CurrentDir : s.Values.Run.DoorFolder;
}

std::unique_ptr<LinkTable> OpenTable(const Session& s, std::string& fault) {
  return LinkTable::Open(s.Values.Run.LinkTablePath, fault);
}

// A link as the waiting screen follows it.
struct ShownLink {
  long long Id = 0;
  std::string Address;
  LinkProgress Progress;
  bool Taken = false;
  bool Done = false;  // taken, expired, or its progress could not be read
  long long ShownBytes = -1;
};

// The links still open close on every way out of the wait: a hang-up or the caller's time throws
// through it, and the caller's browser must not go on taking a file the door no longer counts.
class OpenLinks {
 public:
  explicit OpenLinks(LinkTable& table) : table_(table) {}
  ~OpenLinks() {
    std::string fault;
    for (const ShownLink& link : links_)
      if (!link.Done) table_.Close(link.Id, fault);
  }
  OpenLinks(const OpenLinks&) = delete;
  OpenLinks& operator=(const OpenLinks&) = delete;
  std::vector<ShownLink>& Links() { return links_; }

 private:
  LinkTable& table_;
  std::vector<ShownLink> links_;
};

std::string BytesText(long long bytes) { return WholeNumberText(bytes) + " bytes"; }

void SendAt(Session& s, int row, int column, TextColour colour, const std::string& text,
            Origin origin = Origin::Door) {
  if (origin == Origin::Outside) {
    SendInColour(s, colour, CursorTo(row, column));
    SendColoured(s, text, Origin::Outside);
  } else {
    SendInColour(s, colour, CursorTo(row, column) + text);
  }
}

// CursorTo's column counts the columns moved right of the first, and a move of none is read as
// a move of one: text at the left edge goes to its row alone.
int Column(int screen_column) { return screen_column - 1; }
std::string RowStart(int row) { return "\x1b[" + std::to_string(row) + "H"; }

// Rows the address takes, at the screen's 80 columns.
int AddressRows(const std::string& address) { return std::max<int>(1, (address.size() + 79) / 80); }

void DrawQr(Session& s, const std::vector<std::string>& rows, int first_row) {
  // It ends a column short of the edge: some terminals wrap as soon as the last column is written.
  const int column = 80 - static_cast<int>(rows.front().size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    SendAt(s, first_row + static_cast<int>(i), Column(column), TextColour::BrightWhite, rows[i]);
}

// The caller's terminal draws code page 437's blocks (itself, or the line turns them into UTF-8):
// any terminal but a plain-text one, which the board says it is.
bool CanDrawBlocks(const Session& s) { return s.Values.Run.LocalMode || !s.Values.Drop.PlainText; }

void SendAddress(Session& s, int row, const std::string& address) {
  SendInColour(s, TextColour::BrightWhite, RowStart(row) + address);
}

// One file: the address across the top, the code at the right below it, the file and its
// progress at the left of the code.
// The first row of the text below the address.
int TextRow(const std::string& address) { return 3 + AddressRows(address); }

std::string LifetimeText() {
  return std::to_string(std::chrono::duration_cast<std::chrono::minutes>(links::kDefaultLinkLifetime).count()) +
         " minutes";
}

void ShowOneFile(Session& s, const LinkedFile& file, const ShownLink& link) {
  ClearScreen(s);
  const std::string title = "YOUR DOWNLOAD LINK";
  SendAt(s, 1, CentredColumn(title.size()), TextColour::Yellow, title);
  SendAddress(s, 2, link.Address);
  const int row = TextRow(link.Address);
  bool drawn = false;
  if (CanDrawBlocks(s)) {
    if (const auto qr = QrDrawing(link.Address, kLastRow - row + 2)) {
      DrawQr(s, *qr, row - 1);
      drawn = true;
    }
  }
  SendAt(s, row, Column(2), TextColour::BrightMagenta, "FILE  ");
  SendColoured(s, file.Name, Origin::Outside);
  SendAt(s, row + 1, Column(2), TextColour::BrightMagenta, "SIZE  " + BytesText(file.SizeBytes));
  SendAt(s, row + 3, Column(2), TextColour::BrightGreen,
         drawn ? "Open the link in your browser" : "Open the link in your browser.");
  if (drawn) SendAt(s, row + 4, Column(2), TextColour::BrightGreen, "(or scan the code with a phone).");
  SendAt(s, row + 5, Column(2), TextColour::BrightGreen, "It serves the file once, for");
  SendAt(s, row + 6, Column(2), TextColour::BrightGreen, LifetimeText() + " at most, while you wait.");
  SendAt(s, row + kWaitingRow, Column(2), TextColour::Yellow, "Waiting for your browser...");
  SendAt(s, row + kGiveUpRow, Column(2), TextColour::BrightRed, "Press Q to give up");
}

int ProgressRow(const std::string& address) { return TextRow(address) + kProgressRow; }

void ShowProgressOfOne(Session& s, ShownLink& link) {
  if (link.Progress.BytesSent == link.ShownBytes) return;
  link.ShownBytes = link.Progress.BytesSent;
  SendAt(s, ProgressRow(link.Address), Column(2), TextColour::BrightWhite,
         "Sent so far: " + BytesText(link.ShownBytes) + "   ");
}

// Several files: each one's address and progress in two rows.
void ShowSeveral(Session& s, const std::vector<LinkedFile>& files, const std::vector<ShownLink>& shown) {
  ClearScreen(s);
  const std::string title = "YOUR DOWNLOAD LINKS";
  SendAt(s, 1, CentredColumn(title.size()), TextColour::Yellow, title);
  SendAt(s, 2, Column(2), TextColour::BrightGreen,
         "Open each link in your browser: once each, " + LifetimeText() + " at most, while you wait.");
  for (std::size_t i = 0; i < files.size(); ++i) {
    const int row = 4 + 2 * static_cast<int>(i);
    SendAddress(s, row, shown[i].Address);
    SendAt(s, row + 1, Column(3), TextColour::BrightMagenta, "", Origin::Door);
    SendColoured(s, files[i].Name + "  " + BytesText(files[i].SizeBytes), Origin::Outside);
  }
  const int foot = std::min(kLastRow, 4 + 2 * static_cast<int>(files.size()) + 1);
  SendAt(s, foot, Column(2), TextColour::Yellow, "Waiting for your browser...   Press Q to give up");
}

void ShowProgressOfSeveral(Session& s, std::size_t i, ShownLink& link) {
  if (link.Progress.BytesSent == link.ShownBytes && !link.Taken) return;
  link.ShownBytes = link.Progress.BytesSent;
  const int row = 4 + 2 * static_cast<int>(i) + 1;
  SendAt(s, row, Column(50), TextColour::BrightWhite,
         (link.Taken ? "taken: " : "sent: ") + BytesText(link.ShownBytes) + "   ");
}

// A link the caller no longer waits for closes; one whose download ended in the moment before
// stays complete, and is taken.
void CloseAndSettle(LinkTable& table, ShownLink& link, std::size_t i, const std::function<void(std::size_t)>& taken) {
  std::string fault;
  table.Close(link.Id, fault);
  link.Done = true;
  if (const auto progress = table.Progress(link.Id, fault); progress && progress->State == LinkState::Complete) {
    link.Progress = *progress;
    link.Taken = true;
    if (taken) taken(i);
  }
}

// Reads each open link's progress; true once none is left to wait for.
bool ReadProgress(LinkTable& table, std::vector<ShownLink>& shown, std::vector<std::string>& notes,
                  const std::function<void(std::size_t)>& taken) {
  bool waiting = false;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    ShownLink& link = shown[i];
    if (link.Done) continue;
    std::string fault;
    const auto progress = table.Progress(link.Id, fault);
    if (!progress) {
      // A table the door cannot read any more cannot tell it the file arrived.
      notes.push_back("The link's progress could not be read: " + fault);
      table.Close(link.Id, fault);
      link.Done = true;
      continue;
    }
    link.Progress = *progress;
    if (progress->State == LinkState::Complete) {
      link.Taken = link.Done = true;
      if (taken) taken(i);
    } else if (progress->Expired || progress->State == LinkState::Closed) {
      CloseAndSettle(table, link, i, taken);
    } else {
      waiting = true;
    }
  }
  return !waiting;
}

// The caller gave up: each link still open closes.
void CloseRest(LinkTable& table, std::vector<ShownLink>& shown, const std::function<void(std::size_t)>& taken) {
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (!shown[i].Done) CloseAndSettle(table, shown[i], i, taken);
}

void WaitForBrowsers(Session& s, LinkTable& table, const std::vector<LinkedFile>& files,
                     std::vector<ShownLink>& shown, std::vector<std::string>& notes,
                     const std::function<void(std::size_t)>& taken) {
  while (true) {
    const bool finished = ReadProgress(table, shown, notes, taken);
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (files.size() == 1)
        ShowProgressOfOne(s, shown[i]);
      else
        ShowProgressOfSeveral(s, i, shown[i]);
    if (finished) return;
    // The screen stands still while the caller waits: the pager has nothing to hold back.
    s.State.Editor.LineCount = 0;
    CheckTimeLimit(s, "");
    const double next_reading = s.Devices.Clock.Now() + kProgressEvery;
    while (const auto key = KeyBefore(s, next_reading))
      if (key->Which == Key::Kind::Char && UpperLetter(key->Typed) == 'Q') return CloseRest(table, shown, taken);
  }
}

}  // namespace

const ProtocolChoice& WebLinkChoice() {
  static const ProtocolChoice choice{'W',   "(W) Web link", " WEB LINK", "web", "web ",
                                     FindProtocol('Z')->Rates, true, true};
  return choice;
}

bool IsWebLink(const TransferPlan& plan) { return plan.Protocol && plan.Protocol->Letter == 'W'; }

void TakeWebLinkSettings(Session& s) {
  s.Values.Run.LinkTablePath = ResolvePath(DoorFolderOf(s), links::kLinkDatabaseName);
  std::string fault;
  s.Values.Run.WebLinkBase =
      links::LinkBaseFromConfig(ResolvePath(DoorFolderOf(s), links::kWebConfigName), fault);
  if (!fault.empty()) AppendErrorLog(s, RunError{kFileAccessError, fault + "; no download links", 0, true});
}

std::vector<bool> ServeByLinks(Session& s, const std::vector<LinkedFile>& files, std::vector<std::string>& notes,
                               const std::function<void(std::size_t)>& taken) {
  std::vector<bool> result(files.size(), false);
  if (files.empty()) return result;
  if (files.size() > kMostLinksShown) {
    notes.push_back("No links: " + std::to_string(files.size()) + " files do not fit one screen");
    return result;
  }
  const auto& base = s.Values.Run.WebLinkBase;
  std::string fault;
  const std::unique_ptr<LinkTable> table = base ? OpenTable(s, fault) : nullptr;
  if (!table) {
    notes.push_back(base ? "No link: " + fault : "No link: web.cfg names no base address");
    return result;
  }
  OpenLinks open(*table);
  for (const LinkedFile& file : files) {
    // The restored file's path is absolute (start-up found the restore folders from the door's
    // home), so the server opens it whatever its own folder.
    const links::LinkFile row{file.Path, Cp437TextToUtf8(file.Name), file.SizeBytes,
                              Cp437TextToUtf8(file.Description)};
    const auto issued = table->Create(row, links::LinkOwner{s.Values.Run.Node, 0}, links::kDefaultLinkLifetime, fault);
    if (!issued) {
      notes.push_back("No link for " + file.Name + ": " + fault);
      return result;  // the links made so far close as `open` goes
    }
    ShownLink link;
    link.Id = issued->Id;
    link.Address = links::LinkAddress(*base, issued->Token, row.Name);
    open.Links().push_back(std::move(link));
  }
  if (files.size() == 1)
    ShowOneFile(s, files.front(), open.Links().front());
  else
    ShowSeveral(s, files, open.Links());
  WaitForBrowsers(s, *table, files, open.Links(), notes, taken);
  for (std::size_t i = 0; i < files.size(); ++i) result[i] = open.Links()[i].Taken;
  return result;
}

bool SendByWebLink(Session& s, const std::string& file_name, const TransferPlan& plan, const std::string& path,
                   std::vector<std::string>& notes) {
  const std::vector<bool> taken = ServeByLinks(s, {LinkedFile{path, file_name, plan.SizeBytes, ""}}, notes);
  return taken.front();
}

void CloseDoorLinks(Session& s) {
  if (!s.Values.Run.WebLinkBase) return;
  std::string fault;
  if (const auto table = OpenTable(s, fault)) table->CloseAllOf(0, fault);
}

}  // namespace tardex
