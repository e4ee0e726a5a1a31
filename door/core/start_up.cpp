#include "door/core/start_up.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "door/catalogue/file_request.hpp"
#include "door/catalogue/main_menu.hpp"
#include "door/core/errors.hpp"
#include "door/core/exits.hpp"
#include "door/core/serial_link.hpp"
#include "door/core/session.hpp"
#include "door/core/terminal.hpp"
#include "door/core/watchdogs.hpp"
#include "door/download/eligibility.hpp"
#include "door/screens/screens.hpp"
#include "door/sysop/hot_keys.hpp"
#include "formats/letter_case.hpp"
#include "formats/numeric_value.hpp"
#include "platform/file_names.hpp"

namespace tardex {

namespace {

std::string TrimLeadingBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

void ReadCallerInfo(Session& s, const std::string& path) {
  const auto content = ReadWholeFile(path);
  if (!content) throw FileError(path, errno);
  s.caller = ParseCallerInfo(*content);
}

// A missing catalogue is created empty, so that a search finds nothing rather than failing.
void EnsureCatalogues(Session& s) {
  for (int k = 1; k <= 4; ++k) {
    const std::string path = ResolvePath(s.currentDir, "TLIST" + std::to_string(k) + ".TXT");
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError(path, errno);
    ::close(fd);
  }
}

void MarkClosedAreas(Session& s) {
  s.CallerLevel = NumericValue(s.caller[kSecurityLevel]);
  for (int k = 1; k <= 4; ++k) {
    s.AreaLevels[k] = NumericValue(s.settings.Areas[k].Level);
    if (s.CallerLevel < s.AreaLevels[k]) s.settings.Areas[k].Name = "ACCESS TO LOW";
  }
}

void StartUp(Session& s, const std::string& command_line) {
  SessionState& st = s.state;
  st.StartStep = 1;
  ToLocal(s, "\x1b[2J\x1b[H");
  st.StartStep = 2;
  const std::string command = TrimLeadingBlanks(command_line);
  const std::string upper = UpperCase(command);
  st.LocalStart = upper == "LOCAL";
  const std::string settings_path = upper.empty() || st.LocalStart ? ResolvePath(s.currentDir, "tardex.cfg")
                                                                   : ResolvePath(s.currentDir, command);
  st.StartStep = 4;
  st.Trap = ErrorTrap::Report;
  st.StartStep = 5;
  if (st.LocalStart) {
    st.LocalMode = true;
    st.ConnectSpeedText = "Local";
    s.caller[kMinutesLeft] = "999";
  }
  st.StartStep = 6;
  s.settings = ReadSettings(settings_path);
  if (st.LocalStart) {
    st.StartStep = 7;
    st.CallerName = s.settings.SysopFirstName + " " + s.settings.SysopLastName;
  } else {
    st.StartStep = 8;
    ReadCallerInfo(s, ResolvePath(ResolvePath(s.currentDir, s.settings.CallInfoDir), "callinfo.bbs"));
    st.StartStep = 9;
    st.CallerName = s.caller[kCallerName];
    st.StartStep = 10;
    if (s.caller[kLoginType] == "LOCAL") {
      st.LocalMode = true;
      st.ConnectSpeedText = "Local";
    } else {
      st.StartStep = 11;
      s.caller[kGraphicsMode] = "COLOR";  // a caller over the modem always gets the colour screens
      OpenSerialLink(s);
    }
  }
  st.StartStep = 12;
  st.AnsiOn = true;
  st.StartStep = 13;
  InstallHotKeys(s);
  st.EntryTime = SecondsSinceMidnight(s);
  st.SessionDeadline = st.EntryTime + 60.0 * NumericValue(s.caller[kMinutesLeft]) - 60;
  st.ClockStarted = true;
  st.StartStep = 14;
  s.tally.SessionDownloads = 0;
  if (st.LocalStart) s.caller[kSecurityLevel] = "1000";
  EnsureCatalogues(s);
  s.settings.BbsType = UpperCase(s.settings.BbsType);
  st.RbbsLists = s.settings.BbsType == "RBBS";
  MarkClosedAreas(s);
  if (st.LocalStart) s.caller[kLineSpeed] = "1";
  PrepareDownloadLimits(s);
  st.StartStep = 15;
  CheckDailyAllowance(s);
  st.StartStep = 16;
}

// Screens hand back where the caller goes next; nothing nests deeper as a visit goes on.
[[noreturn]] void ServeCaller(Session& s) {
  Next next = Next::MainMenu;
  while (true) next = next == Next::MainMenu ? MainMenu(s) : FileRequest(s);
}

void StartDoor(Session& s, const std::string& command_line) {
  try {
    StartUp(s, command_line);
  } catch (RunError& error) {
    if (error.location == 0) error.location = s.state.StartStep;
    ReportError(s, error);
  } catch (const std::exception& failure) {
    ReportError(s, RunError{kInternalError, failure.what(), s.state.StartStep});
  }
  s.state.Trap = ErrorTrap::Leave;
  try {
    ClearScreen(s);
    ShowTitleScreen(s);
    PressAnyKey(s);
    WaitSeconds(s, 0);
    ServeCaller(s);
  } catch (RunError&) {
    ExitToBbs(s);
  } catch (const std::exception&) {
    ExitToBbs(s);
  }
}

}  // namespace

int RunDoor(Session& s, const std::string& command_line) {
  try {
    StartDoor(s, command_line);
  } catch (SessionEnd&) {
  }
  if (s.line) s.line->Close();
  return 0;
}

}  // namespace tardex
