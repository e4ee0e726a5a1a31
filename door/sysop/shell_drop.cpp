#include <optional>
#include <string>

#include "door/core/spine/colours.hpp"
#include "door/core/records/session.hpp"
#include "door/core/records/door_name.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/spine/watchdogs.hpp"
#include "door/sysop/callers_clock.hpp"
#include "door/sysop/hot_keys.hpp"
#include "door/sysop/local_window.hpp"
#include "door/sysop/status_bar.hpp"

namespace tardex {

namespace {

// The sysop's terminal goes to the shell as it expects it (the whole screen, the keyboard cooked);
// the door sends nothing to the caller and reads nothing from the line until the shell ends.
std::optional<std::string> VisitShell(Session& s) {
  s.Devices.Console.Suspend();
  const std::string label(kDoorLabel);
  const int column = (54 - static_cast<int>(label.size())) / 2;
  ToLocal(s.Devices, std::string(kClearLocalWindow) + "\x1b[1;" + std::to_string(column) +
                         "H\x1b[1;33;40m Type" + "\x1b[1;37;44m EXIT \x1b[1;33;40mto return to " + label +
                         " \r\n\x1b[0m");
  auto failure = s.Devices.Runner.RunShell();
  s.Devices.Console.Resume();
  return failure;
}

void ComeBack(Session& s, const std::optional<std::string>& failure) {
  // The shell may have scrolled the status line away: the whole screen is cleared and redrawn.
  ToLocal(s.Devices, "\x1b[1;33;40m\x1b[2J");
  DrawStatusBar(s);
  if (failure) {
    ToLocal(s.Devices, "\x1b[1;31;40mThe shell could not be started: ");
    s.Devices.Console.WriteOutside(*failure);
    ToLocal(s.Devices, "\r\n");
  }
  CheckCarrier(s);  // a caller who hung up meanwhile ends the door here
  SendLine(s, "");
  // A caller waiting at a prompt has four minutes to answer, not five.
  s.State.Clock.InputDeadline = SessionSeconds(s.Devices) + 240;
  SendLine(s, "");
  s.State.Editor.InputLine.clear();
  SendInColour(s, TextColour::Yellow, "Sysop has returned from DOS, You may now resume...");
  SendLine(s, "");
  SendLine(s, " ");
}

}  // namespace

// The caller's time stands still while the sysop is in the shell. The deadline is brought up to
// date as soon as the shell ends, before the status line and the time checks look at it.
void DropToDos(Session& s) {
  const bool held_here = HoldCallersClock(s);
  for (int i = 0; i < 4; ++i) SendLine(s, "");
  SendInColour(s, TextColour::Yellow, "Sysop has dropped to DOS.  Please wait...");
  SendLine(s, "");
  const auto failure = VisitShell(s);
  ReleaseCallersClock(s, held_here);
  ComeBack(s, failure);
}

}  // namespace tardex
