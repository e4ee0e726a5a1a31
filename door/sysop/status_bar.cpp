#include "door/sysop/status_bar.hpp"

#include <string>

#include "door/core/spine/colours.hpp"
#include "door/core/records/session.hpp"
#include "door/core/records/door_name.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/spine/watchdogs.hpp"

namespace tardex {

namespace {

std::string At(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

void DrawStatusBar(Session& s) {
  SessionState& st = s.State;
  const std::string label = std::string(kDoorLabel) + " " + kDoorVersion;
  st.Clock.ShownMinutes = MinutesLeftText(s);
  // The status rows lie outside the text window, so the window is widened while they are drawn.
  ToLocal(s.Devices, "\x1b[r\x1b[?25l" + At(24, 1) + "\x1b[0;34;47m" + std::string(79, ' ') + At(24, 2));
  s.Devices.Console.WriteOutside(s.Values.Run.CallerName);
  const int after_name = 2 + static_cast<int>(s.Values.Run.CallerName.size());
  int label_column = static_cast<int>((79 - label.size()) / 2);
  if (after_name > label_column) label_column = after_name + 1;
  std::string rows = At(24, label_column) + label + At(24, 60) + "(" + s.Values.Run.ConnectSpeedText + ")" +
                     At(24, 76) + st.Clock.ShownMinutes + " " + At(25, 1) + std::string(79, ' ') + At(25, 2) +
                     "[ALT-D]=Drop to DOS" + At(25, 24) + "[F10]=Return to BBS" + At(25, 49) +
                     "[F7]=Chat On" + At(25, 63) + "[F2]=User's Stats " + At(24, 80) + " " + "\x1b[1;23r";
  ToLocal(s.Devices, rows);
  SendInColour(s, TextColour::Yellow, std::string(79, ' '));
  SendLine(s, "");
  ToLocal(s.Devices, "\x1b[1;1H\x1b[?25h");
}

}  // namespace tardex
