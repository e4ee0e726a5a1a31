#include "door/sysop/status_bar.hpp"

#include <charconv>
#include <string>
#include <string_view>

#include "door/core/records/door_name.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/colours.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/spine/watchdogs.hpp"
#include "formats/number_text.hpp"

namespace tardex {

namespace {

constexpr int kBarWidth = 79;
constexpr std::string_view kBlankBar =
    "                                                                               ";
static_assert(kBlankBar.size() == kBarWidth);

void AppendNumber(std::string& out, int n) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void AppendAt(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

// The bar is drawn on every clear of the screen, twice: its escapes are put together in one
// buffer that keeps its room from one drawing to the next.
std::string& BarBuffer() {
  thread_local std::string buffer;
  buffer.clear();
  return buffer;
}

// The second row never changes: the legend of the hot keys, each at its place.
constexpr std::string_view kLegendRow =
    "\x1b[25;1H                                                                               "
    "\x1b[25;2H[ALT-D]=Drop to DOS\x1b[25;24H[F10]=Return to BBS\x1b[25;49H[F7]=Chat On"
    "\x1b[25;63H[F2]=User's Stats \x1b[24;80H \x1b[1;23r";

void AppendRows(std::string& rows, const Session& s, int after_name) {
  static const std::string label = std::string(kDoorLabel) + " " + kDoorVersion;
  int label_column = static_cast<int>((kBarWidth - label.size()) / 2);
  if (after_name > label_column) label_column = after_name + 1;
  AppendAt(rows, 24, label_column);
  rows += label;
  rows += "\x1b[24;60H(";
  rows += s.Values.Run.ConnectSpeedText;
  rows += ")\x1b[24;76H";
  rows += NumberText(ShownMinutes(s.State.Clock));
  rows += ' ';
  rows += kLegendRow;
}

}  // namespace

void DrawStatusBar(Session& s) {
  SessionState& st = s.State;
  st.Clock.ShownMinutes = MinutesLeft(s);
  // The status rows lie outside the text window, so the window is widened while they are drawn.
  std::string& bar = BarBuffer();
  bar += "\x1b[r\x1b[?25l\x1b[24;1H\x1b[0;34;47m";
  bar += kBlankBar;
  bar += "\x1b[24;2H";
  ToLocal(s.Devices, bar);
  s.Devices.Console.WriteOutside(s.Values.Run.CallerName);
  bar.clear();
  AppendRows(bar, s, 2 + static_cast<int>(s.Values.Run.CallerName.size()));
  ToLocal(s.Devices, bar);
  SendInColour(s, TextColour::Yellow, kBlankBar);
  SendLine(s, "");
  ToLocal(s.Devices, "\x1b[1;1H\x1b[?25h");
}

}  // namespace tardex
