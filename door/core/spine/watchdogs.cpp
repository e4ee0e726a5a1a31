/*
 * Ends a session when its time is up, its carrier is gone or the board asks, and warns the caller
 * in the last three minutes. The time checks measure SessionSeconds against SessionDeadline and do
 * nothing before the clock is started or once Ending is set. Both send text through SendLine and
 * its kin, which run these checks again, so each records its state before it sends.
 */
#include "door/core/spine/watchdogs.hpp"

#include <cmath>
#include <string>

#include "door/core/spine/colours.hpp"
#include "door/core/spine/exits.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/terminal.hpp"
#include "formats/number_text.hpp"

namespace tardex {

double SessionSeconds(const SessionDevices& d) { return std::floor(d.Clock.Now()); }

float MinutesLeft(Session& s) {
  // Rounds down below zero too: 119 seconds left give 1, one second past the deadline gives -1.
  return static_cast<float>(std::floor((s.State.Clock.SessionDeadline - SessionSeconds(s.Devices)) / 60));
}

void CheckTimeLimit(Session& s, std::string_view just_sent, Origin origin) {
  if (s.State.Ending || !s.State.Clock.Started || SessionSeconds(s.Devices) <= s.State.Clock.SessionDeadline) return;
  s.State.Ending = true;  // the closing screens must not trip the watchdog again
  if (origin == Origin::Outside)
    SendOutsideInColour(s, TextColour::BrightRed, just_sent);
  else
    SendInColour(s, TextColour::BrightRed, just_sent);
  ToLocal(s.Devices, "TIME LIMIT EXCEEDED!\r\n");
  ToCaller(s, "TIME LIMIT EXCEEDED!\r");
  // A moment to read the notice before the screens are cleared.
  s.Devices.Waiter.Sleep(s.Devices.Clock.Now() + 2);
  QuietExit(s);
}

void WarnTimeLeft(Session& s, std::string_view just_sent, Origin origin) {
  if (s.State.Ending || !s.State.Clock.Started) return;
  const double now = SessionSeconds(s.Devices);
  // Exactly 180 seconds left is still silent; 179 give 2, so the warnings count 2, 1, 0.
  if (now <= s.State.Clock.SessionDeadline - 180) return;
  const int minutes = static_cast<int>(std::floor((s.State.Clock.SessionDeadline - now) / 60));
  if (minutes == s.State.Clock.LastWarnedMinutes) return;
  const std::string warning =
      "** You have" + NumberText(static_cast<float>(minutes)) + " minutes remaining! **";
  ToLocal(s.Devices, warning + "\r\n");
  // Must be set before the SendLine below, which re-enters this function and would otherwise warn
  // without end.
  s.State.Clock.LastWarnedMinutes = minutes;
  ToCaller(s, warning + "\n\a");
  // The text the warning interrupted stands again below it.
  SendLine(s, just_sent, origin);
}

// The board ends a door with SIGTERM or SIGHUP: the door goes the way every exit goes.
void CheckEndRequest(Session& s) {
  if (s.Devices.Waiter.EndRequested()) FinishSession(s.Devices);
}

void CheckCarrier(Session& s) {
  CheckEndRequest(s);
  if (s.Values.Run.LocalMode || !s.Devices.Line || s.Devices.Line->CarrierPresent()) return;
  const int length = static_cast<int>(s.Values.Settings.BbsName.size());
  // The fixed words take 31 of 80 columns: an 11-letter name gives column 20, and a name over 49
  // letters starts at column 1.
  const int column = std::max(1, (51 - length) / 2);
  ToLocal(s.Devices, "\x1b[r\x1b[2J\x1b[H\r\n\r\n\r\n\r\n\x1b[1;31;40m\x1b[" + std::to_string(column) + "G");
  s.Devices.Console.WriteOutside("Carrier Dropped - Returning to " + s.Values.Settings.BbsName);
  ToLocal(s.Devices, "\r\n");
  FinishSession(s.Devices);
}

void ShowTimeLeft(Session& s) {
  const float minutes = MinutesLeft(s);
  if (s.State.Clock.ShownMinutes == minutes) return;
  // The cursor is saved and restored around the write; five blanks go first so a shorter number
  // leaves no old digit behind.
  ToLocal(s.Devices,
          "\x1b"
          "7\x1b[24;76H\x1b[0;34;47m     \x1b[24;76H" +
              NumberText(minutes) +
              "\x1b"
              "8\x1b[1;36;40m");
  s.State.Clock.ShownMinutes = minutes;
}

}  // namespace tardex
