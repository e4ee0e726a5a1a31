/*
 * Runs a caller's visit from start-up to the closing of the line. RunDoor attaches the sysop's
 * console and calls StartDoor, which runs StartUp, shows the title screen and then stays in
 * ServeCaller. Failures travel as exceptions: those of start-up go to ReportError, later ones to
 * LeaveAfterFailure, and SessionEnd unwinds to RunDoor. StartUp's order matters, because later
 * steps read what earlier ones stored in the session.
 */
#include "door/flow/session_flow.hpp"

#include <exception>

#include "door/catalogue/file_request.hpp"
#include "door/catalogue/main_menu.hpp"
#include "door/core/drop_file.hpp"
#include "door/core/errors.hpp"
#include "door/core/exits.hpp"
#include "door/core/serial_link.hpp"
#include "door/core/session.hpp"
#include "door/core/settings.hpp"
#include "door/core/start_up.hpp"
#include "door/core/terminal.hpp"
#include "door/core/watchdogs.hpp"
#include "door/download/day_counts.hpp"
#include "door/download/eligibility.hpp"
#include "door/flow/ledger_attach.hpp"
#include "door/screens/screens.hpp"
#include "door/sysop/hot_keys.hpp"
#include "formats/blanks.hpp"
#include "formats/numeric_value.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

// StartStep is set ahead of the work it numbers, so that StartDoor can tell where a failure
// happened.
void StartUp(Session& s, const std::string& command_line) {
  SessionState& st = s.State;
  st.StartStep = 1;
  ToLocal(s.Devices, "\x1b[2J\x1b[H");
  st.StartStep = 2;
  const std::string command = std::string(WithoutBlanks(command_line, BlankEnds::Leading));
  // The upper-case copy serves only for comparing; a settings path is opened with its letters as
  // given.
  const std::string upper = UpperCase(command);
  st.LocalStart = upper == "LOCAL";
  st.Node = s.Values.Options.Node;
  const std::string settings_path = upper.empty() || st.LocalStart
                                        ? ResolvePath(s.State.CurrentDir, "tardex.cfg")
                                        : ResolvePath(s.State.CurrentDir, command);
  st.StartStep = 4;
  st.Trap = ErrorTrap::Report;
  st.StartStep = 5;
  if (st.LocalStart) {
    // LocalStart means that no caller file is read; LocalMode is also set further down for a
    // caller file whose login type is LOCAL. The minutes stored here feed the deadline below.
    st.LocalMode = true;
    st.ConnectSpeedText = "Local";
    s.Values.Caller[kMinutesLeft] = "999";
  }
  st.StartStep = 6;
  s.Values.Settings = ReadSettings(settings_path);
  ResolveFolders(s.Values.Settings, s.State.CurrentDir);
  if (st.LocalStart) {
    st.StartStep = 7;
    st.CallerName = s.Values.Settings.SysopFirstName + " " + s.Values.Settings.SysopLastName;
  } else {
    st.StartStep = 8;
    ReadDropFile(s);
    st.StartStep = 9;
    st.CallerName = s.Values.Caller[kCallerName];
    st.StartStep = 10;
    if (s.Values.Caller[kLoginType] == "LOCAL") {
      st.LocalMode = true;
      st.ConnectSpeedText = "Local";
    } else {
      st.StartStep = 11;
      s.Values.Caller[kGraphicsMode] = "COLOR";  // a caller over the modem always gets the colour screens
      OpenSerialLink(s);
    }
  }
  st.StartStep = 13;
  InstallHotKeys(s.State.HotKeys);
  st.EntryTime = SessionSeconds(s.Devices);
  // The deadline falls one minute before the caller's time is up: 30 minutes give 30 * 60 - 60 =
  // 1740 seconds after entry.
  st.SessionDeadline = st.EntryTime + 60.0 * NumericValue(s.Values.Caller[kMinutesLeft]) - 60;
  st.ClockStarted = true;
  st.StartStep = 14;
  s.Tally.SessionDownloads = 0;
  if (st.LocalStart) s.Values.Caller[kSecurityLevel] = "1000";
  EnsureCatalogues(s);
  s.Values.Settings.BbsType = UpperCase(s.Values.Settings.BbsType);
  st.RbbsLists = OneLineLists(s.Values.Settings);
  MarkClosedAreas(s.Values);
  if (st.LocalStart) s.Values.Caller[kLineSpeed] = "1";
  // The ledger comes before the day's counts, which may depend on it when the drop file brings
  // none.
  AttachLedger(s);
  TakeDayCounts(s);
  PrepareDownloadLimits(s);
  st.StartStep = 15;
  CheckLevelListed(s);
  CheckDailyAllowance(s);
  st.StartStep = 16;
}

// Screens hand back where the caller goes next; nothing nests deeper as a visit goes on.
[[noreturn]] void ServeCaller(Session& s) {
  // The loop has no exit of its own; a visit ends by an exception thrown from a screen.
  Next next = Next::MainMenu;
  while (true) next = next == Next::MainMenu ? MainMenu(s) : FileRequest(s);
}

void StartDoor(Session& s, const std::string& command_line) {
  try {
    StartUp(s, command_line);
  } catch (RunError& error) {
    // Location 0 means that the thrower named no place; a location already set is kept.
    if (error.location == 0) error.location = s.State.StartStep;
    ReportError(s, error);
  } catch (const std::exception& failure) {
    ReportError(s, RunError{kInternalError, failure.what(), s.State.StartStep});
  }
  // From here on start-up is over, and a failure ends the visit instead of being reported with a
  // step.
  s.State.Trap = ErrorTrap::Leave;
  try {
    ClearScreen(s);
    ShowTitleScreen(s);
    PressAnyKey(s);
    WaitSeconds(s, 0);
    ServeCaller(s);
  } catch (const RunError& error) {
    LeaveAfterFailure(s, error);
  } catch (const std::exception& failure) {
    LeaveAfterFailure(s, RunError{kInternalError, failure.what()});
  }
}

}  // namespace

int RunDoor(Session& s, const std::string& command_line) {
  AttachSysopConsole(s.Devices);
  try {
    StartDoor(s, command_line);
  } catch (SessionEnd&) {
  }
  // There may be no line, so the pointer is tested first.
  if (s.Devices.Line) s.Devices.Line->Close();
  return 0;
}

}  // namespace tardex
