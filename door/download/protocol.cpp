#include "door/download/protocol.hpp"

#include <cmath>

#include "door/core/spine/colours.hpp"
#include "door/core/startup/serial_link.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/download/eligibility.hpp"
#include "door/download/web_link.hpp"
#include "platform/letter_case.hpp"
#include "formats/number_text.hpp"
#include "formats/numeric_value.hpp"
#include "platform/file_names.hpp"

namespace tardex {

namespace {

// X, Y and Z share every rate but the one at 2400; Zmax is a little quicker everywhere. Xmodem
// and Ymodem frame their blocks with bare control bytes and have no escape: a board that rewrites
// line ends breaks every block that holds an LF. Zmax goes out as Zmodem (the demo's batch file
// runs sz for it), escaped alike.
// clang-format off
const std::array<ProtocolChoice, kProtocolCount> kChoices{{
    // bytes a minute at 300, 1200, 2400, 9600, 19200 and 38400
    {'X', "(X) Xmodem", " X-MODEM", "Xmodem", "xtapeup ", {1635.328f, 6481.92f, 11980.8f, 48947.2f, 98304.0f, 184320.0f}, false, false},
    {'Y', "(Y) Ymodem", " Y-MODEM", "Ymodem", "ytapeup ", {1635.328f, 6481.92f, 12288.0f, 48947.2f, 98304.0f, 184320.0f}, false, true},
    {'Z', "(Z) Zmodem", " Z-MODEM", "Zmodem", "ztapeup ", {1635.328f, 6481.92f, 12800.0f, 48947.2f, 98304.0f, 184320.0f}, true, true},
    {'M', "(M) Zmax",   " Z-MAX",   "Zmax",   "mtapeup ", {1740.8f,   6993.92f, 13312.0f, 49356.8f, 99840.0f, 194560.0f}, true, true},
}};
// clang-format on

// Said below the menu where the line rewrites line ends, so that the caller knows why two of
// the four are missing.
constexpr std::string_view kWhyOnlyZmodem = "No Xmodem or Ymodem here: the board turns every LF into CR LF";

// Tenths, exact halves to the even neighbour. The rounding is done in a wide integer, so that a
// long estimate keeps its size (and still fails the time check); a single-precision value of
// 2^23 or more is whole already.
float RoundToTenths(float minutes) {
  const float tenths = minutes * 10;
  if (!(std::fabs(tenths) < 8388608.0f)) return minutes;
  return static_cast<float>(RoundHalfEven(tenths)) / 10;
}

std::string PortDigit(const std::string& com_port) {
  return com_port.size() >= 4 ? com_port.substr(3, 1) : "";
}

}  // namespace

const std::array<ProtocolChoice, kProtocolCount>& ProtocolChoices() { return kChoices; }

std::string BatchFileName(const ProtocolChoice& protocol) {
  std::string_view word = protocol.BatchWord;
  if (!word.empty() && word.back() == ' ') word.remove_suffix(1);
  return std::string(word);
}

const std::string& BatchFileOf(const CallerValues& values, const ProtocolChoice& protocol) {
  static const std::string none;  // the link's row runs no batch file
  for (std::size_t i = 0; i < kChoices.size(); ++i)
    if (kChoices[i].Letter == protocol.Letter) return values.Run.Programs.BatchFiles[i];
  return none;
}

const ProtocolChoice* FindProtocol(char letter) {
  for (const auto& choice : kChoices)
    if (choice.Letter == letter) return &choice;
  return nullptr;
}

std::vector<const ProtocolChoice*> OfferedProtocols(bool rewritten_line_ends, bool web_link, bool recoded) {
  std::vector<const ProtocolChoice*> offered;
  if (web_link && recoded) return {&WebLinkChoice()};
  if (web_link && rewritten_line_ends) offered.push_back(&WebLinkChoice());
  for (const auto& choice : kChoices)
    if (!rewritten_line_ends || choice.PassesRewrittenLineEnds) offered.push_back(&choice);
  if (web_link && !rewritten_line_ends) offered.push_back(&WebLinkChoice());
  return offered;
}

std::vector<const ProtocolChoice*> OfferedBatchProtocols(bool rewritten_line_ends, bool web_link, bool recoded) {
  std::vector<const ProtocolChoice*> offered;
  for (const ProtocolChoice* choice : OfferedProtocols(rewritten_line_ends, web_link, recoded))
    if (choice->CarriesSeveral) offered.push_back(choice);
  return offered;
}

const ProtocolChoice* FindOfferedProtocol(char letter, bool rewritten_line_ends, bool web_link, bool recoded) {
  for (const ProtocolChoice* choice : OfferedProtocols(rewritten_line_ends, web_link, recoded))
    if (choice->Letter == letter) return choice;
  return nullptr;
}

// The size goes in whole: a file above 16 MiB is not rounded before its minutes are worked out.
float EstimateMinutes(std::int64_t size_bytes, const ProtocolChoice& protocol, float line_speed) {
  float minutes = 0;
  for (std::size_t i = 0; i < kKnownSpeeds.size(); ++i)
    if (line_speed == static_cast<float>(kKnownSpeeds[i]))
      minutes = static_cast<float>(static_cast<double>(size_bytes) / protocol.Rates[i]);
  return RoundToTenths(minutes) + 2;
}

// The entry's restore path is the folder start-up found for its area (a relative one from the
// door's home, where the sysop keeps its settings).
std::string RestoredFolder(const CallerValues& values, const TapeEntry& entry) {
  std::string dir = entry.RestorePath;
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Two nodes restoring the same file at once must not send each other's half-written copy.
  if (values.Run.Node > 0) dir = (dir == "/" ? "" : dir) + "/node" + std::to_string(values.Run.Node);
  return dir;
}

std::string RestoredFilePath(const CallerValues& values, const TapeEntry& entry) {
  const std::string dir = RestoredFolder(values, entry);
  return (dir == "/" ? "" : dir) + "/" + entry.FileName;
}

TransferPlan BuildPlan(const CallerValues& values, const TapeEntry& entry, const ProtocolChoice& protocol) {
  TransferPlan plan;
  plan.Protocol = &protocol;
  plan.SizeBytes = WholeValue(entry.SizeText);
  plan.SendCommand = {BatchFileName(protocol), values.Caller[kLineSpeed], PortDigit(values.Caller[kComPort]),
                      RestoredFilePath(values, entry)};
  plan.EstimateMinutes = EstimateMinutes(plan.SizeBytes, protocol, values.Counts.LineSpeed);
  return plan;
}

namespace {

std::string MenuLine(bool rewritten_line_ends, bool web_link, bool recoded) {
  std::string line;
  for (const ProtocolChoice* choice : OfferedProtocols(rewritten_line_ends, web_link, recoded))
    line += (line.empty() ? "" : "  ") + std::string(choice->MenuEntry);
  return line;
}

// The prompt stands below the file information box, which stays on the screen around it.
std::string AskProtocol(Session& s, bool rewritten_line_ends, bool web_link, bool recoded) {
  SendInColour(s, TextColour::BrightMagenta, CursorTo(17, 26) + "SELECT  PROTOCOL OR Q TO QUIT");
  const std::string menu = MenuLine(rewritten_line_ends, web_link, recoded);
  SendInColour(s, TextColour::BrightMagenta, CursorTo(19, CentredColumn(menu.size())) + menu);
  if (recoded && web_link)
    SendInColour(s, TextColour::Yellow,
                 CursorTo(20, CentredColumn(kWhyOnlyWebLink.size())) + std::string(kWhyOnlyWebLink));
  else if (rewritten_line_ends)
    SendInColour(s, TextColour::Yellow,
                 CursorTo(20, CentredColumn(kWhyOnlyZmodem.size())) + std::string(kWhyOnlyZmodem));
  SendInColour(s, TextColour::Yellow, CursorTo(21, 38) + "{ }");
  SendInColour(s, TextColour::BrightRed, CursorTo(21, 39));
  const std::string answer = ReadLine(s, "");
  // The name and the estimate go into the box's white fields.
  SendInColour(s, TextColour::BlackOnWhite, "");
  SendLine(s, "");
  return answer;
}

void ShowPlan(Session& s, const TransferPlan& plan) {
  SendColoured(s, CursorTo(9, 36) + std::string(plan.Protocol->ShownName));
  SendColoured(s, CursorTo(10, 36) + NumberText(plan.EstimateMinutes));
  SendColoured(s, CursorTo(22, 1));
  for (int row = 17; row <= 21; ++row)
    SendInColour(s, TextColour::BrightGreen, CursorTo(row, 1) + std::string(75, ' '));
}

}  // namespace

Next SelectProtocol(Session& s, const TapeEntry& entry) {
  const bool rewritten_line_ends = LineEndsRewritten(s.Values);
  const bool web_link = s.Values.Run.WebLinkBase.has_value();
  const bool recoded = LineRecoded(s.Values);
  const ProtocolChoice* protocol = nullptr;
  while (!protocol) {
    std::string answer = AskProtocol(s, rewritten_line_ends, web_link, recoded);
    answer = UpperCase(answer);
    if (answer == "Q") return Next::MainMenu;
    // A protocol the menu does not show is a wrong key like any other.
    if (answer.size() == 1) protocol = FindOfferedProtocol(answer[0], rewritten_line_ends, web_link, recoded);
  }
  const TransferPlan plan = BuildPlan(s.Values, entry, *protocol);
  ShowPlan(s, plan);
  WaitSeconds(s, 4);
  return CheckTransfer(s, entry, plan);
}

}  // namespace tardex
