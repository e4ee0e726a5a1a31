#include "door/download/batch.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "door/core/spine/colours.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/startup/serial_link.hpp"
#include "door/download/batch_fit.hpp"
#include "door/download/batch_transfer.hpp"
#include "door/download/eligibility.hpp"
#include "door/download/protocol.hpp"
#include "door/download/web_link.hpp"
#include "formats/blanks.hpp"
#include "formats/number_text.hpp"
#include "formats/numeric_value.hpp"

namespace tardex {

namespace {

// 80 x 24: the title, a page of files, and below them the sums, what is left and the choice.
constexpr int kFirstRow = 3;
constexpr std::size_t kFilesPerPage = 12;
constexpr int kTotalRow = 16;
constexpr int kChoiceRow = 21;
constexpr int kPromptRow = 23;

// The batch screen's estimate is Zmodem's, the first protocol of the batch menu that every line
// lets through; the one the caller then chooses is checked again once the files are restored.
constexpr char kEstimateProtocol = 'Z';

// A file of the batch as the screen shows it: the caller may have it (a place among the sizes
// that are fitted), or it is left out and why.
struct BatchLine {
  TapeEntry Entry;
  std::string LeftOut;
  std::size_t Fitted = 0;  // its place among the files that are fitted, when not left out
};

// The single file's refusals, in its words.
std::string WhyNot(const Session& s, const BatchPick& pick) {
  if (!pick.LeftOut.empty()) return pick.LeftOut;
  if (s.Values.CallerLevel < s.Values.AreaLevels[pick.Entry.CatalogueNumber])
    return "SECURITY LEVEL TOO LOW FOR ITS AREA";
  if (ListedAsEmpty(pick.Entry) || WholeValue(pick.Entry.SizeText) == 0) return "is found to be EMPTY";
  return "";
}

std::string AllowanceWords(Allowance over) {
  switch (over) {
    case Allowance::DayFiles:
      return "your files a day";
    case Allowance::RunFiles:
      return "your files for this call";
    case Allowance::DayBytes:
      return "your daily KB limit";
    case Allowance::Time:
      return "your time left";
  }
  return "";
}

std::string Fitted(std::string text, std::size_t width, bool right) {
  if (text.size() > width) text.resize(width);
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

std::string MinutesText(float minutes) { return std::string(WithoutBlanks(NumberText(minutes))); }

std::int64_t Whole(float value) { return static_cast<std::int64_t>(std::ceil(value)); }

struct BatchView {
  std::vector<BatchLine> Lines;
  std::vector<std::int64_t> Sizes;  // of the lines not left out, in the caller's order
  BatchRoom Room;
  BatchFit Fit;
  std::string Speed;
};

// Why the fit left the line out, or its own reason; empty when it is taken.
std::string LineReason(const BatchView& view, const BatchLine& line) {
  if (!line.LeftOut.empty()) return line.LeftOut;
  for (const LeftOut& left : view.Fit.Left)
    if (left.File == line.Fitted) return "over " + AllowanceWords(left.Over);
  return "";
}

void ShowLine(Session& s, int row, std::size_t number, const BatchView& view, const BatchLine& line) {
  SendInColour(s, TextColour::BrightWhite, CursorTo(row, 1) + Fitted(std::to_string(number), 4, true) + "  ");
  SendInColour(s, TextColour::BrightGreen, "");
  SendColoured(s, Fitted(line.Entry.FileName, 14, false), Origin::Outside);
  const std::string reason = LineReason(view, line);
  if (!line.LeftOut.empty()) {
    SendInColour(s, TextColour::BrightRed, std::string(13, ' ') + "left out: " + reason);
    return;
  }
  SendInColour(s, TextColour::BrightMagenta, "");
  SendColoured(s, Fitted(line.Entry.SizeText, 11, true), Origin::Outside);
  SendInColour(s, TextColour::Yellow, "  ");
  if (!reason.empty()) {
    SendInColour(s, TextColour::BrightRed, "left out: " + reason);
    return;
  }
  SendColoured(s, Fitted(s.Values.Settings.Areas[line.Entry.CatalogueNumber].Name, 45, false),
               Origin::Outside);
}

void ShowSums(Session& s, const BatchView& view) {
  const BatchFit& fit = view.Fit;
  const std::size_t taken = fit.Taken.size();
  const std::string total = "Total: " + std::to_string(taken) + (taken == 1 ? " file, " : " files, ") +
                            std::to_string(fit.Bytes) + " bytes";
  SendInColour(s, TextColour::BrightWhite, CursorTo(kTotalRow, CentredColumn(total.size())) + total);
  const std::string estimate =
      "About " + MinutesText(fit.Minutes) + " minutes at " + view.Speed + " baud, at Zmodem's rate";
  SendInColour(s, TextColour::Yellow, CursorTo(kTotalRow + 1, CentredColumn(estimate.size())) + estimate);
  const BatchRoom& room = view.Room;
  const auto files = static_cast<std::int64_t>(taken);
  const std::string left =
      "Left after them: " + std::to_string(std::max<std::int64_t>(0, room.FilesToday - files)) +
      " files today, " + std::to_string(std::max<std::int64_t>(0, room.FilesThisRun - files)) +
      " this call, " + std::to_string(std::max<std::int64_t>(0, room.BytesToday - fit.Bytes)) +
      " bytes today, " + MinutesText(std::max(0.0f, room.Minutes - fit.Minutes)) + " minutes";
  // Large allowances (a local start's) must not push the line onto the next row.
  SendInColour(
      s, TextColour::BrightGreen,
      CursorTo(kTotalRow + 2, CentredColumn(std::min<std::size_t>(left.size(), 79))) + left.substr(0, 79));
  if (fit.Left.empty()) return;
  std::vector<Allowance> over;
  for (const LeftOut& left_out : fit.Left)
    if (std::find(over.begin(), over.end(), left_out.Over) == over.end()) over.push_back(left_out.Over);
  std::string words;
  for (const Allowance a : over) words += (words.empty() ? "" : ", ") + AllowanceWords(a);
  const std::string text = ("The batch goes over " + words).substr(0, 79);
  SendInColour(s, TextColour::BrightRed, CursorTo(kTotalRow + 3, CentredColumn(text.size())) + text);
}

std::string ChoiceText(const BatchView& view, bool more_pages) {
  const std::size_t taken = view.Fit.Taken.size();
  std::string text;
  if (taken == 0)
    text = "None of them fits: Q to go back";
  else if (view.Fit.Left.empty())
    text = "Y to take them, Q to take none";
  else
    text = "Y to take the " + std::to_string(taken) + " that fit, Q to take none";
  return more_pages ? text + ", Enter for more" : text;
}

std::string ShowPage(Session& s, const BatchView& view, std::size_t first) {
  ClearScreen(s);
  const std::string title = "****** Your batch: " + std::to_string(view.Lines.size()) + " files ******";
  SendInColour(s, TextColour::BrightWhite, CursorTo(1, CentredColumn(title.size())) + title);
  const std::size_t last = std::min(view.Lines.size(), first + kFilesPerPage);
  for (std::size_t i = first; i < last; ++i)
    ShowLine(s, kFirstRow + static_cast<int>(i - first), i + 1, view, view.Lines[i]);
  ShowSums(s, view);
  const std::string choice = ChoiceText(view, view.Lines.size() > kFilesPerPage);
  SendInColour(s, TextColour::BrightMagenta, CursorTo(kChoiceRow, CentredColumn(choice.size())) + choice);
  SendInColour(s, TextColour::BrightGreen, CursorTo(kPromptRow, 30) + "Your choice: ");
  return ReadAnswer(s, "");
}

BatchView ViewOf(Session& s, const std::vector<BatchPick>& picks) {
  BatchView view;
  // A file asked for twice would be sent twice to one name and counted twice: the first stands.
  std::vector<std::string> paths;
  for (const BatchPick& pick : picks) {
    BatchLine line{pick.Entry, WhyNot(s, pick), view.Sizes.size()};
    if (line.LeftOut.empty()) {
      const std::string path = RestoredFilePath(s.Values, pick.Entry);
      if (std::find(paths.begin(), paths.end(), path) != paths.end()) line.LeftOut = "named twice";
      paths.push_back(path);
    }
    if (line.LeftOut.empty()) view.Sizes.push_back(WholeValue(pick.Entry.SizeText));
    view.Lines.push_back(std::move(line));
  }
  view.Speed = s.Values.Caller[kLineSpeed];
  view.Room = RoomForBatch(s, *FindProtocol(kEstimateProtocol));
  view.Fit = FitBatch(view.Sizes, view.Room);
  return view;
}

// The caller's word on the batch: true to take the files that fit, false for none.
bool AgreeToBatch(Session& s, const BatchView& view) {
  std::size_t first = 0;
  while (true) {
    const std::string answer = ShowPage(s, view, first);
    if (answer == "Q" || answer == "N") return false;
    if (answer == "Y" && !view.Fit.Taken.empty()) return true;
    if (answer.empty()) {
      first += kFilesPerPage;
      if (first >= view.Lines.size()) first = 0;
    }
  }
}

constexpr std::string_view kWhyNoXmodem = "Xmodem sends one file at a time";
// Each within the 79 columns a centred line may take without wrapping.
constexpr std::string_view kWhyNoXYmodem =
    "Xmodem sends one file at a time; no Ymodem: the board turns every LF into CR LF";

// The links of a batch stand on one screen, two rows a file: a longer batch goes by a protocol.
std::string WhyNoWebLink(std::size_t files) {
  return "No web link for " + std::to_string(files) + " files: at most " + std::to_string(kMostLinksShown) +
         " a batch";
}

const ProtocolChoice* AskBatchProtocol(Session& s, std::size_t files) {
  const bool rewritten = LineEndsRewritten(s.Values);
  const bool web_link = s.Values.Run.WebLinkBase.has_value();
  const bool too_many_links = web_link && files > kMostLinksShown;
  const bool only_links = LineRecoded(s.Values) && web_link && !too_many_links;
  const auto offered = OfferedBatchProtocols(rewritten, web_link && !too_many_links, only_links);
  std::string menu;
  for (const ProtocolChoice* choice : offered)
    menu += (menu.empty() ? "" : "  ") + std::string(choice->MenuEntry);
  const std::string_view why = only_links ? kWhyOnlyWebLink : rewritten ? kWhyNoXYmodem : kWhyNoXmodem;
  while (true) {
    ClearScreen(s);
    SendInColour(s, TextColour::BrightMagenta, CursorTo(17, 26) + "SELECT  PROTOCOL OR Q TO QUIT");
    if (too_many_links) {
      const std::string no_link = WhyNoWebLink(files);
      SendInColour(s, TextColour::Yellow, CursorTo(18, CentredColumn(no_link.size())) + no_link);
    }
    SendInColour(s, TextColour::BrightMagenta, CursorTo(19, CentredColumn(menu.size())) + menu);
    SendInColour(s, TextColour::Yellow, CursorTo(20, CentredColumn(why.size())) + std::string(why));
    SendInColour(s, TextColour::Yellow, CursorTo(21, 38) + "{ }");
    SendInColour(s, TextColour::BrightRed, CursorTo(21, 39));
    const std::string answer = ReadAnswer(s, "");
    if (answer == "Q") return nullptr;
    if (answer.size() != 1) continue;
    for (const ProtocolChoice* choice : offered)
      if (choice->Letter == answer[0]) return choice;
  }
}

}  // namespace

BatchRoom RoomForBatch(Session& s, const ProtocolChoice& protocol) {
  const DownloadTally& t = s.Tally;
  const CallerCounts& counts = s.Values.Counts;
  BatchRoom room;
  // The single file's checks refuse once the files counted reach the allowance.
  room.FilesToday = Whole(counts.DownloadsAllowed - counts.DownloadsToday) - t.SessionDownloads;
  room.FilesThisRun = Whole(counts.RunAllowance) - t.SessionDownloads;
  room.FilesThisRun = std::min(room.FilesThisRun, Whole(counts.DownloadsAllowed) - t.SessionDownloads);
  // What the day has taken: the bytes before the door as well, from the first file on.
  const std::int64_t used = std::max(t.BytesToday, counts.BytesBefore);
  room.BytesToday = BytesLeftToday(t, used);
  room.Minutes = ShownMinutes(s.State.Clock);
  const float speed = counts.LineSpeed;
  room.Estimate = [&protocol, speed](std::int64_t bytes) { return EstimateMinutes(bytes, protocol, speed); };
  return room;
}

Next TakeBatch(Session& s, const std::vector<BatchPick>& picks) {
  const BatchView view = ViewOf(s, picks);
  if (!AgreeToBatch(s, view)) {
    ClearScreen(s);
    return Next::FileRequest;
  }
  std::vector<TapeEntry> taken;
  for (const BatchLine& line : view.Lines)
    if (line.LeftOut.empty() &&
        std::find(view.Fit.Taken.begin(), view.Fit.Taken.end(), line.Fitted) != view.Fit.Taken.end())
      taken.push_back(line.Entry);
  const ProtocolChoice* protocol = AskBatchProtocol(s, taken.size());
  if (!protocol) return Next::MainMenu;
  return RestoreAndSendBatch(s, taken, *protocol);
}

}  // namespace tardex
