#include "door/flow/session_flow.hpp"

#include <exception>

#include "door/catalogue/file_request.hpp"
#include "door/catalogue/main_menu.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/exits.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/spine/watchdogs.hpp"
#include "door/core/startup/drop_file.hpp"
#include "door/core/startup/serial_link.hpp"
#include "door/core/startup/settings.hpp"
#include "door/core/startup/start_up.hpp"
#include "door/download/day_counts.hpp"
#include "door/download/eligibility.hpp"
#include "door/download/restore_cache.hpp"
#include "door/download/transfer.hpp"
#include "door/download/web_link.hpp"
#include "door/flow/call_rows.hpp"
#include "door/flow/ledger_attach.hpp"
#include "door/screens/screens.hpp"
#include "door/sysop/hot_keys.hpp"
#include "formats/blanks.hpp"
#include "formats/numeric_value.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

// Start-up goes through its steps in order; each phase below takes a few of them and marks the
// one it is in, so that a failure can name it.
void EnterStep(SessionState& st, StartStep step) { st.StartUp.Step = step; }

// The command line says whether the sysop starts the door at the console and where the settings
// are; the settings file's path comes back.
std::string TakeCommandLine(Session& s, const std::string& command_line) {
  SessionState& st = s.State;
  EnterStep(st, StartStep::ClearLocalScreen);
  ToLocal(s.Devices, "\x1b[2J\x1b[H");
  EnterStep(st, StartStep::ReadCommandLine);
  const std::string command = std::string(WithoutBlanks(command_line, BlankEnds::Leading));
  const std::string upper = UpperCase(command);
  s.Values.Run.LocalStart = upper == "LOCAL";
  s.Values.Run.Node = s.Values.Options.Node;
  const std::string settings_path = upper.empty() || s.Values.Run.LocalStart
                                        ? ResolvePath(s.State.CurrentDir, "tardex.cfg")
                                        : ResolvePath(s.State.CurrentDir, command);
  EnterStep(st, StartStep::ReportFailures);
  st.StartUp.Trap = ErrorTrap::Report;
  EnterStep(st, StartStep::LocalStart);
  if (s.Values.Run.LocalStart) {
    s.Values.Run.LocalMode = true;
    s.Values.Run.ConnectSpeedText = "Local";
    s.Values.Caller[kMinutesLeft] = "999";
  }
  return settings_path;
}

void ReadBoardSettings(Session& s, const std::string& settings_path) {
  EnterStep(s.State, StartStep::ReadSettings);
  s.Values.Settings = ReadSettings(settings_path);
  ResolveFolders(s.Values.Settings, s.State.CurrentDir);
}

// Who the caller is and how the door reaches them: the sysop at the console in a local start,
// else whoever the drop file names, over the line unless the board says they sit at its console.
void MeetCaller(Session& s) {
  SessionState& st = s.State;
  if (s.Values.Run.LocalStart) {
    EnterStep(st, StartStep::SysopIsCaller);
    s.Values.Run.CallerName = s.Values.Settings.SysopFirstName + " " + s.Values.Settings.SysopLastName;
    return;
  }
  EnterStep(st, StartStep::ReadDropFile);
  ReadDropFile(s);
  EnterStep(st, StartStep::TakeCallerName);
  s.Values.Run.CallerName = s.Values.Caller[kCallerName];
  EnterStep(st, StartStep::LocalLogin);
  if (s.Values.Caller[kLoginType] == "LOCAL") {
    s.Values.Run.LocalMode = true;
    s.Values.Run.ConnectSpeedText = "Local";
    return;
  }
  EnterStep(st, StartStep::OpenLine);
  s.Values.Drop.PlainText = s.Values.Caller[kGraphicsMode] != "COLOR";
  s.Values.Caller[kGraphicsMode] = "COLOR";  // a caller over the modem always gets the colour screens
  OpenSerialLink(s);
}

// The sysop's keys are taken from here on, and the caller's time starts to run.
void StartCallersClock(Session& s) {
  SessionState& st = s.State;
  EnterStep(st, StartStep::StartClock);
  InstallHotKeys(st.HotKeys);
  st.Clock.EntryTime = SessionSeconds(s.Devices);
  st.Clock.SessionDeadline = st.Clock.EntryTime + 60.0 * NumericValue(s.Values.Caller[kMinutesLeft]) - 60;
  st.Clock.Started = true;
  s.Values.Run.CallStarted = s.Devices.Clock.WallTime();
}

// What the downloads need before the first screen: the catalogues, the areas the caller may
// enter, the ledger and the day's counts, the limits of the caller's level.
void PrepareDownloads(Session& s) {
  SessionState& st = s.State;
  EnterStep(st, StartStep::PrepareDownloads);
  s.Tally.SessionDownloads = 0;
  if (s.Values.Run.LocalStart) s.Values.Caller[kSecurityLevel] = "1000";
  EnsureCatalogues(s);
  s.Values.Settings.BbsType = UpperCase(s.Values.Settings.BbsType);
  s.Values.Run.RbbsLists = OneLineLists(s.Values.Settings);
  MarkClosedAreas(s.Values);
  // A local run is estimated, and its batch file called, as if at 2400.
  if (s.Values.Run.LocalStart) s.Values.Caller[kLineSpeed] = "2400";
  TakeUserNumber(s.Values);
  AttachLedger(s);
  TakeWebLinkSettings(s);
  TakeProgramFiles(s);
  TakeRestoreSettings(s);
  BeginCallRow(s);
  TakeDayCounts(s);
  PrepareDownloadLimits(s);
  TakeCallerCounts(s.Values);
}

void CheckAllowances(Session& s) {
  EnterStep(s.State, StartStep::CheckAllowances);
  CheckLevelListed(s);
  CheckDailyAllowance(s);
}

void StartUp(Session& s, const std::string& command_line) {
  const std::string settings_path = TakeCommandLine(s, command_line);
  ReadBoardSettings(s, settings_path);
  MeetCaller(s);
  StartCallersClock(s);
  PrepareDownloads(s);
  CheckAllowances(s);
  EnterStep(s.State, StartStep::Started);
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
    if (error.Location == 0) error.Location = StepNumber(s.State.StartUp.Step);
    ReportError(s, error);
  } catch (const std::exception& failure) {
    ReportError(s, RunError{kInternalError, failure.what(), StepNumber(s.State.StartUp.Step)});
  }
  s.State.StartUp.Trap = ErrorTrap::Leave;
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
  if (s.Values.Run.DoorFolder.empty()) s.Values.Run.DoorFolder = s.State.CurrentDir;
  try {
    StartDoor(s, command_line);
  } catch (SessionEnd&) {
  }
  EndCallRow(s);
  // A link must not outlive the caller's visit, however it ended.
  CloseDoorLinks(s);
  if (s.Devices.Line) s.Devices.Line->Close();
  return 0;
}

}  // namespace tardex
