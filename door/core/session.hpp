#pragma once
// The records of one run of the door. They exist once, live until the door ends and are passed
// by reference to every routine.
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/callinfo.hpp"
#include "platform/devices.hpp"
#include "platform/serial.hpp"

namespace tardex {

struct AreaSettings {
  std::string Name;
  std::string Level;
  std::string RestorePath;
  std::string Volume;
};

struct DoorSettings {
  std::string BbsName;
  std::string CallInfoDir;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string PortSpeed;
  std::string TapeDir;
  std::string ProtocolDir;
  std::string HomeDir;
  std::string BbsType;
  std::array<AreaSettings, 5> Areas;  // [1..4]
};

enum class ErrorTrap { Report, Leave };

struct SerialLink {
  std::string PortName;
  unsigned long ControlRegister = 0;
  unsigned long StatusRegister = 0;
  std::string SpeedText;
  std::string OpenSpeed;
  std::string Framing;
};

struct SessionState {
  bool LocalStart = false;
  bool LocalMode = false;
  bool RbbsLists = false;
  bool AnsiOn = false;
  std::string CallerName;
  std::string ConnectSpeedText;
  std::string PendingColour;
  std::string InputLine;
  std::string TypeAhead;
  int LineCount = 0;
  bool NonStop = false;
  std::string InactivityMinutes = "5";
  double InputDeadline = 0;
  double EntryTime = 0;
  double SessionDeadline = 0;
  int LastWarnedMinutes = 0;
  std::string ShownMinutes;
  ErrorTrap Trap = ErrorTrap::Report;
  SerialLink Link;

  // Not the caller's business: the door's own bookkeeping.
  bool Ending = false;        // the last messages are going out; the watchdogs stand down
  bool ClockStarted = false;  // no time checks before the caller's deadline is known
  int StartStep = 0;          // the start-up step running, for the error line
  bool HotKeysOn = false;     // the sysop's keys are taken from InstallHotKeys to the end of the door
  // The caller's clock stands still while the sysop chats or visits the shell; the time since
  // ClockHeldSince is added to SessionDeadline whenever the held clock is brought up to date.
  bool ClockHeld = false;
  double ClockHeldSince = 0;
};

struct LimitRow {
  std::string Level;
  std::string SessionAllowance;
};

struct LevelLimits {
  std::string UserFilePath;
  std::vector<LimitRow> Rows;  // at most 11
  LimitRow MatchedRow;
};

struct DownloadTally {
  float SessionDownloads = 0;
  float BytesToday = 0;
  float DailyByteLimit = 0;
  // What the user file has already been given in this run.
  float WrittenDownloads = 0;
  float WrittenBytes = 0;
};

// Where a screen sends the caller next; one loop in StartDoor dispatches.
enum class Next { MainMenu, FileRequest };

// The hot keys whose actions are running, so that a key is not taken again inside its own action.
struct HotKeysBusy {
  bool UserView = false;
  bool Chat = false;
  bool Shell = false;
  bool Return = false;  // the caller is already being sent back to the board
};

struct Session {
  Session(LocalConsole& console, Clock& clock, Waiter& waiter, ProgramRunner& runner, LineOpener& opener)
      : console(console), clock(clock), waiter(waiter), runner(runner), opener(opener) {}

  LocalConsole& console;
  Clock& clock;
  Waiter& waiter;
  ProgramRunner& runner;
  LineOpener& opener;
  std::unique_ptr<SerialLine> line;  // open for a remote caller only
  // The environment the door was started with (TARDEX_COM1 ... TARDEX_COM4, SHELL).
  std::function<std::string(const std::string&)> env = [](const std::string&) { return std::string(); };

  DoorSettings settings;
  CallerInfo caller;
  SessionState state;
  DownloadTally tally;
  LevelLimits limits;
  float CallerLevel = 0;              // numeric security level, taken once at start-up
  std::array<float, 5> AreaLevels{};  // numeric required level of each area

  std::string currentDir = ".";  // where bare file names are opened
  std::deque<Key> keys;          // keys from the sysop's keyboard that are not hot keys
  HotKeysBusy busy;
};

}  // namespace tardex
