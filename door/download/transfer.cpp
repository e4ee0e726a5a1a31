#include "door/download/transfer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "door/core/records/errors.hpp"
#include "door/core/spine/colours.hpp"
#include "door/core/spine/error_log.hpp"
#include "door/core/spine/exits.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/spine/watchdogs.hpp"
#include "door/core/startup/serial_link.hpp"
#include "door/download/batch_sent.hpp"
#include "door/download/download_record.hpp"
#include "door/download/eligibility.hpp"
#include "door/download/restore_cache.hpp"
#include "door/download/restored_file.hpp"
#include "door/download/web_link.hpp"
#include "door/screens/screens.hpp"
#include "formats/number_text.hpp"
#include "formats/numeric_value.hpp"
#include "platform/file_names.hpp"

namespace tardex {

namespace {

// What a running program is watched for: the caller still on the line, the door not told to
// end, and the caller's time not run out, once the program has had the time the estimate gave it.
bool CallerStillThere(Session& s, double estimate_ends) {
  if (s.Devices.Waiter.EndRequested()) return false;
  if (!s.Values.Run.LocalMode && s.Devices.Line && !s.Devices.Line->CarrierPresent()) return false;
  const double now = SessionSeconds(s.Devices);
  return !s.State.Clock.Started || now <= s.State.Clock.SessionDeadline || now <= estimate_ends;
}

bool IsZmodem(const TransferPlan& plan) {
  return plan.Protocol && (plan.Protocol->Letter == 'Z' || plan.Protocol->Letter == 'M');
}

}  // namespace

std::optional<std::string> RunWatched(Session& s, ProgramCall call, float estimate_minutes,
                                      const std::function<void()>& each_second) {
  const double estimate_ends = SessionSeconds(s.Devices) + estimate_minutes * 60;
  bool stopped = false;
  call.KeepRunning = [&s, &stopped, estimate_ends, &each_second] {
    if (each_second) each_second();
    stopped = !CallerStillThere(s, estimate_ends);
    return !stopped;
  };
  call.WatchFd = !s.Values.Run.LocalMode && s.Devices.Line ? s.Devices.Line->Descriptor() : -1;
  auto failure = s.Devices.Runner.Run(call);
  if (stopped || s.Devices.Waiter.EndRequested()) {
    CheckCarrier(s);
    CheckTimeLimit(s, "");
    FinishSession(s.Devices);  // a carrier back within the second: the program was ended all the same
  }
  return failure;
}

std::optional<std::string> RunBatchFile(Session& s, const TransferPlan& plan,
                                        const std::vector<std::string>& environment,
                                        const std::function<void()>& each_second) {
  std::unique_ptr<LineHandOff> hand_off;
  if (!s.Values.Run.LocalMode && s.Devices.Line) {
    FinishSending(s);
    errno = 0;
    hand_off = s.Devices.Line->HandOff();
    // A line that hung up meanwhile says so by no error number.
    if (!hand_off)
      return "the caller's line could not be opened for it: " +
             std::string(errno != 0 ? std::strerror(errno) : "the line is gone");
  }
  ProgramCall call = SendCall(s.Values, s.State, plan, hand_off ? hand_off->ProgramDescriptor() : -1);
  call.Environment.insert(call.Environment.end(), environment.begin(), environment.end());
  // On a connection the program writes to the door's relay, which carries it to the caller.
  if (hand_off) call.Relay = hand_off->Relay();
  if (call.Relay && call.Relay->ProgramOutput() >= 0) call.StdoutFd = call.Relay->ProgramOutput();
  auto failure = RunWatched(s, std::move(call), plan.EstimateMinutes, each_second);
  // A program that never started has no "OO" owing, but the line is the door's again all the same.
  if (hand_off) hand_off->Ended(!failure && IsZmodem(plan));
  return failure;
}

namespace {

// The sysop's notes stand below the result screens, above the "another file?" question.
constexpr int kNoteRow = 15;

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The tape utility of the tape directory, else the first one on the search path.
std::string FindTapeUtility(const Session& s) {
  const std::string here = ResolvePath(s.Values.Settings.TapeDir, "TAPE");
  if (IsExecutableFile(here)) return here;
  const std::string search = s.Devices.Env("PATH");
  std::size_t from = 0;
  while (from <= search.size()) {
    std::size_t colon = search.find(':', from);
    if (colon == std::string::npos) colon = search.size();
    const std::string dir = search.substr(from, colon - from);
    if (!dir.empty()) {
      const std::string candidate = ResolvePath(dir, "TAPE");
      if (IsExecutableFile(candidate)) return candidate;
    }
    from = colon + 1;
  }
  return here;
}

void SendCentredName(Session& s, int row, TextColour colour, const std::string& text) {
  SendInColour(s, colour, CursorTo(row, CentredColumn(text.size())));
  SendColoured(s, text, Origin::Outside);
}

std::string StatisticsText(const DownloadTally& tally) {
  return "TODAYS D/L STATS ARE : " + WholeNumberText(tally.SessionDownloads) + " DOWNLOADS      " +
         WholeNumberText(tally.BytesToday) + " TOTAL BYTES ";
}

}  // namespace

void ShowStatistics(Session& s) {
  const std::string text = StatisticsText(s.Tally);
  SendInColour(s, TextColour::BrightMagenta, CursorTo(22, CentredColumn(text.size())) + text);
  SendLine(s, "");
}

namespace {

void ShowReadyToSendBox(Session& s, const TapeEntry& entry, const TransferPlan& plan) {
  ClearScreen(s);
  ShowReadyToSend(s);
  SendCentredName(s, 9, TextColour::WhiteOnBlue, entry.FileName);
  SendLine(s, CursorTo(22, 1));
  const std::string via = "VIA  " + std::string(plan.Protocol->Label);
  SendInColour(s, TextColour::WhiteOnBlue, CursorTo(10, CentredColumn(via.size())) + via);
  SendLine(s, CursorTo(22, 1));
}

}  // namespace

std::optional<std::string> MakeNodeFolder(const CallerValues& values, const TapeEntry& entry) {
  if (values.Run.Node == 0) return std::nullopt;
  const std::string folder = RestoredFolder(values, entry);
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1))
    ::mkdir(folder.substr(0, slash).c_str(), 0755);  // an earlier folder that fails shows in the last
  if (::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) return std::nullopt;
  return "Cannot make " + folder + ": " + std::strerror(errno);
}

namespace {

// What the programs the door runs learn of it: the node, where a failed transfer leaves its
// marker, so that a batch file serves every node, the kind of line the caller is on, and whether
// the board rewrites its line ends (a sender then escapes every control character).
std::vector<std::string> ChildEnvironment(const CallerValues& values) {
  std::vector<std::string> environment{
      "TARDEX_TRANSFER_BAD=" + TransferMarkerPath(values), "TARDEX_LINE=" + LineKindText(values),
      std::string("TARDEX_LINE_ENDS=") + (LineEndsRewritten(values) ? "rewritten" : "kept")};
  if (values.Run.Node > 0) environment.push_back("TARDEX_NODE=" + std::to_string(values.Run.Node));
  return environment;
}

// The restore, watched, and what it left at `restored`: the file's own size, or nothing when no
// file is there. Whatever went wrong is in the notes and in tardex.err, written in the home folder.
std::optional<std::int64_t> RunRestore(Session& s, const TapeEntry& entry, const TransferPlan& plan,
                                       const std::string& restored, std::vector<std::string>& notes) {
  ClearScreen(s);
  ShowRestoringScreen(s);
  s.Devices.Sysop->DrawStatusBar(s);
  if (auto note = MakeNodeFolder(s.Values, entry)) notes.push_back(*note);
  EnterDirectory(s.State, s.Values.Settings.TapeDir);
  ProgramCall call = RestoreCall(s, entry, restored);
  const std::vector<std::string> command = call.Argv;
  const FileStamp before = StampOf(restored);
  int status = 0;
  call.WaitStatus = &status;
  const auto failure = RunWatched(s, std::move(call), plan.EstimateMinutes);
  if (failure) notes.push_back("TAPE did not run: " + *failure);
  ClearScreen(s);
  EnterDirectory(s.State, s.Values.Settings.HomeDir);
  const RestoredFile file = LookAtRestoredFile(restored);
  if (std::string fault = RestoreFault(command, failure, status, file); !fault.empty()) {
    AppendErrorLog(s, RunError{file.Bytes ? kFileAccessError : kFileNotFound, fault, 0, true});
    if (!failure) notes.push_back(std::move(fault));
  }
  if (file.Bytes) KeepRestoreFoldersInSize(s, restored, before);
  return file.Bytes;
}

// The send; false when the batch file could not be started, so that nothing reached the caller.
bool RunSend(Session& s, const TapeEntry& entry, const TransferPlan& plan, std::vector<std::string>& notes) {
  ShowReadyToSendBox(s, entry, plan);
  AwaitReceiver(s);
  EnterDirectory(s.State, s.Values.Settings.ProtocolDir);
  const auto failure = RunBatchFile(s, plan, {});
  EnterDirectory(s.State, s.Values.Settings.HomeDir);
  if (failure) notes.push_back("The protocol batch file did not run: " + *failure);
  return !failure;
}

}  // namespace

void TakeProgramFiles(Session& s) {
  ProgramFiles& programs = s.Values.Run.Programs;
  programs.Tape = FindTapeUtility(s);
  programs.TapeInput = ResolvePath(s.Values.Settings.TapeDir, "NO.TXT");
  programs.SentList = SentListPath(s.Values);
  for (std::size_t i = 0; i < kProtocolCount; ++i)
    programs.BatchFiles[i] = ResolvePath(s.Values.Settings.ProtocolDir, BatchFileName(ProtocolChoices()[i]));
  programs.Environment = ChildEnvironment(s.Values);
}

// The caller's key after the ready box, then the word for a receiver he starts by hand; a marker
// left from before goes, so that only the batch file that runs now can leave one.
void AwaitReceiver(Session& s) {
  PressAnyKey(s);
  ClearScreen(s);
  SendInColour(
      s, TextColour::BrightRed,
      CursorTo(20, 1) + "  If using a protocol other than ZMODEM, Then activate your recieve Key Now!");
  RemoveTransferMarker(s.Values);
}

void EnterDirectory(SessionState& state, const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) throw FileError(dir, errno);
  if (!S_ISDIR(st.st_mode)) throw FileError(dir, ENOTDIR);
  state.CurrentDir = dir;
}

// Joined to the restore path, a name with a directory in it, or one that is a directory itself,
// would put the file (or take one) somewhere else than the area's folder.
bool RestorableName(const std::string& file_name) {
  if (file_name.empty() || file_name == "." || file_name == "..") return false;
  return file_name.find_first_of("/\\") == std::string::npos;
}

ProgramCall RestoreCall(const Session& s, const TapeEntry& entry, const std::string& restored_path) {
  return RestoreCall(s, entry.Volume, {restored_path});
}

ProgramCall RestoreCall(const Session& s, const std::string& volume, const std::vector<std::string>& paths) {
  ProgramCall call;
  call.Argv = {s.Values.Run.Programs.Tape, "RESTORE"};
  call.Argv.insert(call.Argv.end(), paths.begin(), paths.end());
  call.Argv.push_back("/V=" + volume);
  call.Directory = s.State.CurrentDir;
  call.StdinPath = s.Values.Run.Programs.TapeInput;
  call.StdoutToNull = true;
  call.Environment = s.Values.Run.Programs.Environment;
  return call;
}

// Without a line (a local start, the board's own console) the batch file sends nowhere.
ProgramCall SendCall(const CallerValues& values, const SessionState& state, const TransferPlan& plan,
                     int line) {
  ProgramCall call;
  call.Argv = plan.SendCommand;
  call.Argv[0] = BatchFileOf(values, *plan.Protocol);
  call.Directory = state.CurrentDir;
  if (line >= 0) {
    call.StdinFd = line;
    call.StdoutFd = line;
  } else {
    call.StdoutToNull = true;
  }
  call.Environment = values.Run.Programs.Environment;
  return call;
}

std::string TransferMarkerPath(const CallerValues& values) {
  const std::string name = values.Run.Node > 0 ? "transfer" + std::to_string(values.Run.Node) + ".bad" : "transfer.bad";
  return ResolvePath(values.Settings.ProtocolDir, name);
}

// A marker left from before (a batch file of a door killed before it was tested) would make this
// transfer count as failed: only the batch file that runs now may leave one. A read-only folder
// refuses the unlink before it looks the name up, so only a marker that is there stops the door.
void RemoveTransferMarker(const CallerValues& values) {
  const std::string marker = TransferMarkerPath(values);
  if (::unlink(marker.c_str()) == 0 || errno == ENOENT) return;
  const int refused = errno;
  struct stat st;
  if (::lstat(marker.c_str(), &st) != 0 && errno == ENOENT) return;
  throw FileError(marker, refused);
}

bool CheckTransferMarker(const CallerValues& values, bool batch_ran) {
  const std::string marker = TransferMarkerPath(values);
  bool marked = false;
  const int fd = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    marked = true;
    ::close(fd);
  }
  if (marked && ::unlink(marker.c_str()) != 0) throw FileError(marker, errno);
  return marked || !batch_ran;
}

// The count and the user file come before anything is sent: a caller who hangs up as soon as the
// file is in, or whose time ran out during a long transfer, ends the session at the first line
// of the result screen, and the download must be on the record by then.
void CountArrived(Session& s, std::int64_t bytes) {
  DownloadTally& t = s.Tally;
  t.SessionDownloads += 1;
  t.SessionBytes = SaturatedSum(t.SessionBytes, bytes);
  // The day's checks count what the caller had fetched today before the door from the first
  // file of the run on; the user file is given only what was sent (SessionBytes).
  if (t.SessionDownloads == 1)
    t.BytesToday = SaturatedSum(s.Values.Counts.BytesBefore, bytes);
  else
    t.BytesToday = SaturatedSum(t.BytesToday, bytes);
}

Next FinishTransfer(Session& s, const TapeEntry& entry, const TransferPlan& plan, bool transfer_failed,
                    std::vector<std::string> notes, const DownloadRow& row) {
  if (!transfer_failed) CountArrived(s, plan.SizeBytes);
  const DownloadOutcome outcome = transfer_failed ? DownloadOutcome::Failed : DownloadOutcome::Sent;
  if (std::string note = RecordDownload(s, entry, plan, outcome, row); !note.empty())
    notes.push_back(std::move(note));
  if (std::string note = UpdateUserRecord(s); !note.empty()) notes.push_back(std::move(note));
  ShowTransferResult(s, !transfer_failed);
  return AskAnotherFile(s, notes);
}

Next AskAnotherFile(Session& s, const std::vector<std::string>& notes) {
  for (std::size_t i = 0; i < notes.size(); ++i)
    NoteForSysop(s.Devices.Console, kNoteRow + static_cast<int>(i), notes[i]);
  ShowStatistics(s);
  while (true) {
    SendInColour(s, TextColour::BrightRed, CursorTo(18, 24) + "Do you wish to D/L another file? ");
    SendInColour(s, TextColour::Yellow, CursorTo(19, 24) + "Y for Yes, X to Exit, M for Menu");
    ShowStatistics(s);
    const std::string answer = ReadAnswer(s, CursorTo(18, 59));
    if (answer == "Y") return Next::FileRequest;
    if (answer == "M") return Next::MainMenu;
    if (answer == "X") ExitToBbs(s);
    ShowStatistics(s);
  }
}

// The entry and plan the caller chose are those of the catalogue; from the restore on, those of
// the file the tape gave, which is what the checks, the counts and the ledger take.
Next RestoreAndSend(Session& s, const TapeEntry& listed, const TransferPlan& listed_plan) {
  TapeEntry entry = listed;
  TransferPlan plan = listed_plan;
  std::vector<std::string> notes;
  DownloadRow row;
  if (std::string note = BeginDownload(s, entry, plan, row); !note.empty()) notes.push_back(std::move(note));
  bool batch_ran = false;
  bool failed = true;
  std::optional<bool> taken_by_link;
  // A download that never reaches its result (a hang-up, the board's signal, the caller's time,
  // a failing file operation) is still an attempt the sysop sees in the ledger.
  try {
    if (!RestorableName(entry.FileName)) {
      notes.push_back("Not restored: the catalogue name " + entry.FileName + " would leave the restore path.");
    } else if (const std::string path = RestoredFilePath(s.Values, entry);
               const auto bytes = RunRestore(s, entry, plan, path, notes)) {
      // From the restore to the end of the batch file no node's trim takes the file.
      const SendingHold hold(path);
      if (*bytes != plan.SizeBytes) {
        AppendErrorLog(s, RunError{kFileAccessError, SizeDifference(entry, plan, *bytes), 0, true});
        ChargeRestoredSize(s.Values, entry, plan, *bytes);
        // Refused on its own size, the file was never sent: a failed download, not a count.
        if (const auto refused = RefuseTransfer(s, entry, plan)) {
          if (std::string note = RecordDownload(s, entry, plan, DownloadOutcome::Failed, row); !note.empty())
            AppendErrorLog(s, RunError{kFileAccessError, note, 0, true});
          return *refused;
        }
      }
      if (IsWebLink(plan))
        taken_by_link = SendByWebLink(s, entry.FileName, plan, path, notes);
      else
        batch_ran = RunSend(s, entry, plan, notes);
    }
    failed = taken_by_link ? !*taken_by_link : CheckTransferMarker(s.Values, batch_ran);
    // A hang-up can end the batch file, marker and all, before the watch sees the line go: a
    // transfer that failed with the caller gone is interrupted, whichever noticed first.
    if (failed) CheckCarrier(s);
  } catch (...) {
    // No result screen follows to show the sysop a ledger that refused the row: tardex.err has it.
    const std::string note = RecordDownload(s, entry, plan, DownloadOutcome::Interrupted, row);
    if (!note.empty() && s.Devices.Ledger) AppendErrorLog(s, RunError{kFileAccessError, note, 0, true});
    throw;
  }
  return FinishTransfer(s, entry, plan, failed, std::move(notes), row);
}

// A look inside the file restores it as a download would, and leaves it in the restore folder
// for the download that may follow; nothing is counted or sent.
std::optional<std::string> RestoreForLook(Session& s, const TapeEntry& entry, std::vector<std::string>& notes) {
  if (!RestorableName(entry.FileName)) {
    notes.push_back("Not restored: the catalogue name " + entry.FileName + " would leave the restore path.");
    return std::nullopt;
  }
  const std::string path = RestoredFilePath(s.Values, entry);
  if (!RunRestore(s, entry, TransferPlan{}, path, notes)) return std::nullopt;
  return path;
}

}  // namespace tardex
