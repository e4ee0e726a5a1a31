#pragma once
// The records of one run of the door, split by what they hold: the devices, the caller's values,
// the session's state and the download tally.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/core/records/door_options.hpp"
#include "door/core/records/download_ledger.hpp"
#include "door/core/records/restore_settings.hpp"
#include "door/core/records/sysop_console.hpp"
#include "door/core/records/transfer_plan.hpp"
#include "formats/callinfo.hpp"
#include "formats/door_settings.hpp"
#include "platform/devices.hpp"
#include "platform/gathered_output.hpp"
#include "platform/serial.hpp"

namespace tardex {

enum class ErrorTrap { Report, Leave };

struct SerialLink {
  std::string PortName;
  unsigned long ControlRegister = 0;
  unsigned long StatusRegister = 0;
  std::string SpeedText;
  std::string OpenSpeed;
  std::string Framing;
};

struct LimitRow {
  std::string Level;
  std::string SessionAllowance;
};

struct LevelLimits {
  std::string UserFilePath;    // found from the home folder at start-up; empty: the board keeps none
  std::vector<LimitRow> Rows;  // at most 11
  LimitRow MatchedRow;
};

// Counts and bytes are exact whole numbers; only the user file's reals round them, as they are
// written.
struct DownloadTally {
  std::int64_t SessionDownloads = 0;
  // What the day's checks count: the bytes fetched before the door, from the first file that
  // arrives, and the run's own.
  std::int64_t BytesToday = 0;
  std::int64_t SessionBytes = 0;  // the sizes of this run's files that arrived, nothing else
  std::int64_t DailyByteLimit = 0;
  // What the user file has already been given in this run.
  std::int64_t WrittenDownloads = 0;
  std::int64_t WrittenBytes = 0;
};

// What the drop file said beside the caller values.
struct DropFileFacts {
  std::string Path;  // the file read; empty in a local start
  // Whether the day's file counts (lines 13, 14) and byte counts (lines 15, 16) came with it;
  // where they did not, they come from the ledger and the door's allowance table.
  bool FileCounts = true;
  bool ByteCounts = true;
  bool LevelListed = true;  // off: the allowance table has no row for the caller's level
  // The board said the caller's terminal shows plain text: the colour screens go to every caller
  // on a line all the same, but nothing is drawn in block characters for such a one.
  bool PlainText = false;
};

// Where a screen sends the caller next; one loop of the session flow dispatches.
enum class Next { MainMenu, FileRequest };

// The hot keys whose actions are running, so that a key is not taken again inside its own action.
struct HotKeysBusy {
  bool UserView = false;
  bool Chat = false;
  bool Shell = false;
  bool Return = false;  // the caller is already being sent back to the board
};

struct HotKeyBook {
  bool On = false;  // the sysop's keys are taken from InstallHotKeys to the end of the door
  HotKeysBusy Busy;
  std::deque<Key> LocalKeys;  // keys from the sysop's keyboard that are not hot keys
};

// The steps of start-up in their order. A failure names the step that was running on the error
// line (tardex.err and the sysop's screen) by its number, so each keeps the number the board's
// sysops know it by; no step has 3 or 12.
enum class StartStep : int {
  None = 0,
  ClearLocalScreen = 1,
  ReadCommandLine = 2,
  ReportFailures = 4,  // from here a failure is reported with its step
  LocalStart = 5,
  ReadSettings = 6,
  SysopIsCaller = 7,  // a local start: the caller is the sysop
  ReadDropFile = 8,
  TakeCallerName = 9,
  LocalLogin = 10,
  OpenLine = 11,
  StartClock = 13,        // the hot keys, the caller's time
  PrepareDownloads = 14,  // the catalogues, the areas, the ledger and the day's counts
  CheckAllowances = 15,
  Started = 16,
};

// The number the error line shows for a step.
constexpr int StepNumber(StartStep step) { return static_cast<int>(step); }

// The caller's input line and the screen's paging: what the line editor keeps between keys.
struct LineEditor {
  std::string PendingColour;  // the colour code that goes out before the next text
  std::string InputLine;
  std::string TypeAhead;  // what followed a semicolon on a typed line, taken as keys
  int LineCount = 0;      // lines sent since the pager last stopped
  bool NonStop = false;   // the caller told the pager not to stop
  std::string InactivityMinutes = "5";  // as the caller is told when he is sent back
};

// The caller's clock: when he came, when his time runs out, and what he was last told of it.
struct SessionClock {
  double EntryTime = 0;
  double SessionDeadline = 0;
  double InputDeadline = 0;  // when a caller who types nothing is sent back to the board
  int LastWarnedMinutes = 0;
  std::optional<float> ShownMinutes;  // the whole minutes the status bar shows; none before it is drawn
  bool Started = false;  // no time checks before the caller's deadline is known
  // The caller's clock stands still while the sysop chats or visits the shell; the time since
  // HeldSince is added to SessionDeadline whenever the held clock is brought up to date.
  bool Held = false;
  double HeldSince = 0;
};

// The minutes the caller was last shown; none shown yet counts as none left.
inline float ShownMinutes(const SessionClock& clock) { return clock.ShownMinutes.value_or(0); }

// Start-up's own bookkeeping: which step runs, for the error line, and how a failure is taken.
struct StartUpBook {
  StartStep Step = StartStep::None;
  ErrorTrap Trap = ErrorTrap::Report;
};

// The search files of one folder, by the paths found for them there (see SearchFilesOf).
struct FolderFiles {
  bool Found = false;
  std::string Dir;
  std::array<std::string, kAreaCount + 1> Catalogues;  // [1..kAreaCount]
  std::array<std::string, kAreaCount + 1> Lists;
  std::string FirstSeen;
};

// What the door does not know before it runs and changes as the visit goes on.
struct SessionState {
  LineEditor Editor;
  SessionClock Clock;
  StartUpBook StartUp;
  HotKeyBook HotKeys;
  std::string CurrentDir = ".";  // where bare file names are opened
  FolderFiles SearchFiles;       // the catalogues and lists found there
  bool Ending = false;           // the last messages are going out; the watchdogs stand down
  // This call's row in the ledger: 0 when the ledger keeps none, and again once the call is ended.
  long long CallRow = 0;
  // The names of the last list of files shown in this visit, for "?3": a look inside its third.
  std::vector<std::string> ShownList;
};

// What the door talks through. Every wait and every program the door starts goes through the
// flushing pair, which first sends what the console and the line gathered.
struct SessionDevices {
  SessionDevices(LocalConsole& console, tardex::Clock& clock, tardex::Waiter& waiter, ProgramRunner& runner,
                 LineOpener& opener)
      : Console(console),
        Clock(clock),
        FlushingWaiter(waiter, GatheredDevices{console, Line}),
        FlushingRunner(runner, GatheredDevices{console, Line}),
        Waiter(FlushingWaiter),
        Runner(FlushingRunner),
        Opener(opener) {}

  LocalConsole& Console;
  tardex::Clock& Clock;
  std::unique_ptr<LineToCaller> Line;  // open for a remote caller only
  tardex::FlushingWaiter FlushingWaiter;
  tardex::FlushingRunner FlushingRunner;
  tardex::Waiter& Waiter;
  ProgramRunner& Runner;
  LineOpener& Opener;
  // The environment the door was started with (TARDEX_COM1 ... TARDEX_COM4, SHELL).
  std::function<std::string(const std::string&)> Env = [](const std::string&) { return std::string(); };
  // The sysop's side of the console; the session flow attaches the real one as the door starts.
  std::unique_ptr<SysopConsole> Sysop = std::make_unique<KeysOnlyConsole>();
  // The door's download ledger; the session flow attaches it at start-up. None: nothing recorded.
  std::unique_ptr<DownloadLedger> Ledger;
  std::string LedgerFault;  // why there is none, when it could not be opened
};

// The outside programs' fixed parts, found once as the door starts (names matched ignoring case):
// the tape utility and its input, the list a batch file writes of the files that arrived, and
// what every outside program learns of the door in its environment.
struct ProgramFiles {
  std::string Tape;       // TapeDir's TAPE, else the first TAPE on the search path
  std::string TapeInput;  // TapeDir's NO.TXT
  std::string SentList;   // batch.sent in the protocol folder, batchN.sent on node N
  // Each protocol's batch file in the protocol folder, in the order of ProtocolChoices.
  std::array<std::string, kProtocolCount> BatchFiles;
  std::vector<std::string> Environment;
};

// What start-up learned of the run itself: how the caller came, the name and speed the sysop's
// screen shows, the line, the node and the catalogues found.
struct RunFacts {
  bool LocalStart = false;  // started with LOCAL: the sysop himself, without a drop file
  bool LocalMode = false;   // no line to a caller: a local start, or a local login on the board
  bool RbbsLists = false;   // the area lists keep one line an entry (an RBBS board), not three
  std::string CallerName;
  std::string ConnectSpeedText;
  SerialLink Link;
  // The board's node, from -N or the drop file; 0 when neither names one. A node's transfer
  // marker and restored files carry its number, so that the nodes of a board never share them.
  int Node = 0;
  // Catalogues that were missing at start-up and could not be made (a read-only folder): searched
  // as empty. [1..4]
  std::array<bool, 5> AbsentCatalogues{};
  // The folder the door was started in, where its ledger, web.cfg and the links' table are, once
  // the current directory has moved on; empty: the current directory.
  std::string DoorFolder;
  // The base of the download links, from web.cfg in the door's folder; none: no links offered.
  std::optional<std::string> WebLinkBase;
  std::string LinkTablePath;  // tardex.db in the door's folder, where the door writes its links
  ProgramFiles Programs;
  RestoreSettings Restore;  // restore.cfg of the home folder
  // This call as the ledger records it: when the caller's clock started, and when his previous
  // call began (none on his first, or when the ledger could not say).
  ClockReading CallStarted;
  std::optional<ClockReading> PreviousCall;
};

// The caller's numbers, taken once start-up has settled the texts they come from (the drop file,
// the day's counts from the ledger, a local start's allowances); the texts stay for the screens
// and the user file.
struct CallerCounts {
  long long UserNumber = 0;      // rounded, as the drop file gave it
  float DownloadsToday = 0;      // files before the door
  float DownloadsAllowed = 0;    // files a day
  float RunAllowance = 0;        // files a run: the caller's row of test.txt
  std::int64_t BytesBefore = 0;  // bytes downloaded today before the door
  float LineSpeed = 0;           // what the estimates take the line to run at
};

// What the door was told and found as it started: its command line, the sysop's settings, what the
// board said of the caller and the run itself, as read at start-up and adjusted by the door's rules
// (closed areas, a local caller). Written only until the caller is served (main hands over the
// options, start-up the rest); the rest of the door only reads it.
struct CallerValues {
  DoorOptions Options;  // the switches of the command line
  DoorSettings Settings;
  CallerInfo Caller;
  DropFileFacts Drop;
  LevelLimits Limits;
  float CallerLevel = 0;              // numeric security level, taken once at start-up
  std::array<float, 5> AreaLevels{};  // numeric required level of each area
  CallerCounts Counts;
  RunFacts Run;
};

// One run of the door: its parts live until the door ends. A routine takes the narrowest part
// it needs; the terminal primitives, which poll the hot keys and the watchdogs, take all of it.
struct Session {
  Session(LocalConsole& console, Clock& clock, Waiter& waiter, ProgramRunner& runner, LineOpener& opener)
      : Devices(console, clock, waiter, runner, opener) {}

  SessionDevices Devices;
  CallerValues Values;
  SessionState State;
  DownloadTally Tally;
};

}  // namespace tardex
