#include "door/download/batch_transfer.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "door/core/records/errors.hpp"
#include "door/core/spine/colours.hpp"
#include "door/core/spine/error_log.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/spine/watchdogs.hpp"
#include "door/download/batch.hpp"
#include "door/download/batch_fit.hpp"
#include "door/download/batch_restore.hpp"
#include "door/download/batch_sent.hpp"
#include "door/download/download_record.hpp"
#include "door/download/protocol.hpp"
#include "door/download/restore_cache.hpp"
#include "door/download/restored_file.hpp"
#include "door/download/transfer.hpp"
#include "door/download/web_link.hpp"
#include "door/screens/screens.hpp"
#include "formats/numeric_value.hpp"
#include "platform/file_names.hpp"

namespace tardex {

namespace {

// Where the sysop's console shows how far the batch has come.
constexpr int kProgressRow = 21;
// Below the result picture: how many files and bytes, then what was left out.
constexpr int kResultRow = 13;

// One file of the batch from its row's start to its outcome. The entry and plan are the
// catalogue's until the restore, the restored file's from then on.
struct BatchFile {
  TapeEntry Entry;
  TransferPlan Plan;
  std::string Path;
  DownloadRow Row;
  bool Settled = false;  // its outcome is written
  std::string LeftOut;   // why it was not sent, for the caller's screen
  FileStamp Before;      // what stood at Path before the restore
  SendingHold Hold;      // from the restore to the end of the batch file, so no node's trim takes it
};

// A ledger or user file that is not there says so once for the batch, not once a file.
void AddNote(std::vector<std::string>& notes, std::string note) {
  if (!note.empty() && std::find(notes.begin(), notes.end(), note) == notes.end())
    notes.push_back(std::move(note));
}

void Settle(Session& s, BatchFile& file, DownloadOutcome outcome, std::vector<std::string>& notes) {
  AddNote(notes, RecordDownload(s, file.Entry, file.Plan, outcome, file.Row));
  file.Settled = true;
}

void LeaveOut(Session& s, BatchFile& file, const std::string& why, std::vector<std::string>& notes) {
  file.LeftOut = why;
  Settle(s, file, DownloadOutcome::Failed, notes);
}

std::vector<BatchFile> PlanFiles(Session& s, const std::vector<TapeEntry>& entries,
                                 const ProtocolChoice& protocol, std::vector<std::string>& notes) {
  std::vector<BatchFile> files;
  long long mark = kStartsBatch;
  for (const TapeEntry& entry : entries) {
    BatchFile file;
    file.Entry = entry;
    file.Plan = BuildPlan(s.Values, entry, protocol);
    file.Path = RestoredFilePath(s.Values, entry);
    file.Row.Batch = mark;
    if (std::string note = BeginDownload(s, file.Entry, file.Plan, file.Row); !note.empty() && notes.empty())
      notes.push_back(std::move(note));
    if (file.Row.Batch > 0) mark = file.Row.Batch;
    files.push_back(std::move(file));
  }
  return files;
}

// The bytes of the files, or of those of them that arrived; a sum past what the door counts in
// stops at the largest.
std::int64_t BatchBytes(const std::vector<BatchFile*>& files, const std::vector<bool>* arrived = nullptr) {
  std::int64_t bytes = 0;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!arrived || (*arrived)[i]) bytes = SaturatedSum(bytes, files[i]->Plan.SizeBytes);
  return bytes;
}

float EstimateFor(const Session& s, const std::vector<BatchFile*>& files, const ProtocolChoice& protocol) {
  return EstimateMinutes(BatchBytes(files), protocol, s.Values.Counts.LineSpeed);
}

std::vector<BatchFile*> Waiting(std::vector<BatchFile>& files) {
  std::vector<BatchFile*> waiting;
  for (BatchFile& file : files)
    if (!file.Settled) waiting.push_back(&file);
  return waiting;
}

// What one run of the tape utility left for each of its files.
void LookAtRun(Session& s, const std::vector<BatchFile*>& run, const std::vector<std::string>& command,
               const std::optional<std::string>& failure, int status, std::vector<std::string>& notes) {
  for (BatchFile* file : run) {
    const RestoredFile restored = LookAtRestoredFile(file->Path);
    // A run of several paths restores each whole or not at all: one that is there is sound.
    if (!restored.Bytes || run.size() == 1) {
      if (std::string fault = RestoreFault(command, failure, status, restored, file->Path); !fault.empty()) {
        AppendErrorLog(s, RunError{restored.Bytes ? kFileAccessError : kFileNotFound, fault, 0, true});
        if (!failure) notes.push_back(std::move(fault));
      }
    }
    if (!restored.Bytes) {
      LeaveOut(s, *file, "not restored", notes);
      continue;
    }
    if (*restored.Bytes != file->Plan.SizeBytes) {
      AppendErrorLog(
          s, RunError{kFileAccessError, SizeDifference(file->Entry, file->Plan, *restored.Bytes), 0, true});
      ChargeRestoredSize(s.Values, file->Entry, file->Plan, *restored.Bytes);
    }
  }
}

// The restore: a run a volume where restore.cfg says the tape utility takes several paths,
// else a run a file; each run watched as the single file's is.
void RunBatchRestore(Session& s, std::vector<BatchFile>& files, const ProtocolChoice& protocol,
                     std::vector<std::string>& notes) {
  ClearScreen(s);
  ShowRestoringScreen(s);
  s.Devices.Sysop->DrawStatusBar(s);
  std::vector<BatchFile*> restoring;
  for (BatchFile& file : files) {
    if (file.Settled) continue;
    if (!RestorableName(file.Entry.FileName)) {
      notes.push_back("Not restored: the catalogue name " + file.Entry.FileName +
                      " would leave the restore path.");
      LeaveOut(s, file, "not restored", notes);
      continue;
    }
    if (auto note = MakeNodeFolder(s.Values, file.Entry))
      if (std::find(notes.begin(), notes.end(), *note) == notes.end()) notes.push_back(*note);
    restoring.push_back(&file);
  }
  const bool several = s.Values.Run.Restore.TapeTakesSeveral;
  for (BatchFile* file : restoring) file->Before = StampOf(file->Path);
  std::vector<std::string> volumes;
  for (const BatchFile* file : restoring) volumes.push_back(file->Entry.Volume);
  const float estimate = EstimateFor(s, restoring, protocol);
  // What each run left is looked at from the home folder, where tardex.err is written.
  struct RunEnd {
    std::vector<BatchFile*> Files;
    std::vector<std::string> Command;
    std::optional<std::string> Failure;
    int Status = 0;
  };
  std::vector<RunEnd> ends;
  EnterDirectory(s.State, s.Values.Settings.TapeDir);
  std::size_t done = 0;
  for (const RestoreRun& run : RestoreRuns(volumes, several)) {
    RunEnd end;
    std::vector<std::string> paths;
    for (const std::size_t i : run.Files) {
      end.Files.push_back(restoring[i]);
      paths.push_back(restoring[i]->Path);
    }
    NoteForSysop(s.Devices.Console, kProgressRow,
                 "Restoring file " + std::to_string(done + 1) + " of " + std::to_string(restoring.size()) +
                     " (volume " + run.Volume + ")");
    ProgramCall call = RestoreCall(s, run.Volume, paths);
    end.Command = call.Argv;
    call.WaitStatus = &end.Status;
    end.Failure = RunWatched(s, std::move(call), estimate);
    if (end.Failure) notes.push_back("TAPE did not run: " + *end.Failure);
    done += end.Files.size();
    ends.push_back(std::move(end));
  }
  ClearScreen(s);
  EnterDirectory(s.State, s.Values.Settings.HomeDir);
  for (const RunEnd& end : ends) LookAtRun(s, end.Files, end.Command, end.Failure, end.Status, notes);
  // Every file of the batch is held before the trim, so that it takes none the caller is about to
  // get; one trim, after the first new file, brings the folders down for them all.
  for (BatchFile* file : restoring) file->Hold = SendingHold(file->Path);
  for (BatchFile* file : restoring)
    if (NewFileSince(file->Before, file->Path)) {
      KeepRestoreFoldersInSize(s, file->Path, file->Before);
      break;
    }
}

// The checks made again on the restored sizes: a file that no longer fits is not sent.
void FitAgain(Session& s, std::vector<BatchFile>& files, const ProtocolChoice& protocol,
              std::vector<std::string>& notes) {
  std::vector<BatchFile*> waiting = Waiting(files);
  std::vector<std::int64_t> sizes;
  for (BatchFile* file : waiting) {
    if (file->Plan.SizeBytes == 0) {
      LeaveOut(s, *file, "is found to be EMPTY", notes);
      continue;
    }
    sizes.push_back(file->Plan.SizeBytes);
  }
  waiting = Waiting(files);
  const BatchFit fit = FitBatch(sizes, RoomForBatch(s, protocol));
  for (const LeftOut& left : fit.Left) {
    BatchFile& file = *waiting[left.File];
    notes.push_back(file.Entry.FileName + " was left out: at its restored size of " +
                    std::to_string(file.Plan.SizeBytes) + " bytes it no longer fits.");
    LeaveOut(s, file, "no longer fits", notes);
  }
}

void ShowBatchReadyBox(Session& s, const std::vector<BatchFile*>& sending, const ProtocolChoice& protocol) {
  const std::int64_t bytes = BatchBytes(sending);
  ClearScreen(s);
  ShowReadyToSend(s);
  const std::string what = std::to_string(sending.size()) + (sending.size() == 1 ? " FILE, " : " FILES, ") +
                           std::to_string(bytes) + " BYTES";
  SendInColour(s, TextColour::WhiteOnBlue, CursorTo(9, CentredColumn(what.size())) + what);
  const std::string via = "VIA  " + std::string(protocol.Label);
  SendInColour(s, TextColour::WhiteOnBlue, CursorTo(10, CentredColumn(via.size())) + via);
  SendLine(s, CursorTo(22, 1));
}

std::vector<std::string> PathsOf(const std::vector<BatchFile*>& files) {
  std::vector<std::string> paths;
  for (const BatchFile* file : files) paths.push_back(file->Path);
  return paths;
}

// The batch file once with every file: BATCH SPEED PORT FILE1 FILE2 ... The sysop's console
// follows the list of files that arrived as the batch file writes it.
std::vector<bool> RunBatchSend(Session& s, const std::vector<BatchFile*>& sending,
                               const ProtocolChoice& protocol, const std::string& list,
                               std::vector<std::string>& notes) {
  ShowBatchReadyBox(s, sending, protocol);
  AwaitReceiver(s);
  RemoveSentList(list);
  const std::vector<std::string> paths = PathsOf(sending);
  TransferPlan plan = sending.front()->Plan;
  plan.SendCommand.insert(plan.SendCommand.end(), paths.begin() + 1, paths.end());
  plan.EstimateMinutes = EstimateFor(s, sending, protocol);
  std::size_t shown = SIZE_MAX;
  const auto progress = [&] {
    const auto arrived = ArrivedFiles(paths, ReadSentList(list), true, true);
    const auto count = static_cast<std::size_t>(std::count(arrived.begin(), arrived.end(), true));
    if (count == shown) return;
    shown = count;
    NoteForSysop(s.Devices.Console, kProgressRow,
                 "Sending file " + std::to_string(std::min(count + 1, paths.size())) + " of " +
                     std::to_string(paths.size()) + " (" + std::to_string(count) + " arrived)");
  };
  EnterDirectory(s.State, s.Values.Settings.ProtocolDir);
  const auto failure = RunBatchFile(s, plan, {"TARDEX_BATCH_SENT=" + list}, progress);
  EnterDirectory(s.State, s.Values.Settings.HomeDir);
  if (failure) notes.push_back("The protocol batch file did not run: " + *failure);
  const bool marked = CheckTransferMarker(s.Values, !failure);
  auto arrived = ArrivedFiles(paths, ReadSentList(list), !failure, marked);
  // A hang-up can end the batch file before the watch sees the line go: what did not arrive
  // with the caller gone is interrupted, and what did is counted on the way out.
  if (std::count(arrived.begin(), arrived.end(), false) > 0) CheckCarrier(s);
  RemoveSentList(list);
  return arrived;
}

void ShowBatchResult(Session& s, const std::vector<BatchFile>& files, std::size_t sent, std::int64_t bytes) {
  ShowTransferResult(s, sent == files.size());
  const std::string what = std::to_string(sent) + " OF " + std::to_string(files.size()) +
                           (files.size() == 1 ? " FILE SENT, " : " FILES SENT, ") + std::to_string(bytes) +
                           " BYTES";
  SendInColour(s, TextColour::BrightWhite, CursorTo(kResultRow, CentredColumn(what.size())) + what);
  std::string left;
  for (const BatchFile& file : files)
    if (!file.LeftOut.empty())
      left += (left.empty() ? "Not sent: " : ", ") + file.Entry.FileName + " (" + file.LeftOut + ")";
  if (left.size() > 78) left = left.substr(0, 75) + "...";
  if (!left.empty()) {
    SendInColour(s, TextColour::Yellow, CursorTo(kResultRow + 1, CentredColumn(left.size())));
    SendColoured(s, left, Origin::Outside);
  }
}

// The files that arrived are counted and written as sent; the rest get `rest`.
std::size_t CountBatch(Session& s, const std::vector<BatchFile*>& sending, const std::vector<bool>& arrived,
                       DownloadOutcome rest, std::vector<std::string>& notes) {
  std::size_t sent = 0;
  for (std::size_t i = 0; i < sending.size(); ++i) {
    if (sending[i]->Settled) continue;
    if (i < arrived.size() && arrived[i]) {
      CountArrived(s, sending[i]->Plan.SizeBytes);
      Settle(s, *sending[i], DownloadOutcome::Sent, notes);
      ++sent;
    } else {
      if (rest == DownloadOutcome::Failed) sending[i]->LeftOut = "failed";
      Settle(s, *sending[i], rest, notes);
    }
  }
  return sent;
}

// The batch by download links: each file is counted, written as sent and given to the user
// record the moment its link completes, so that a hang-up while the caller fetches the rest
// loses none that arrived. The files not taken are left for CountBatch to write as failed.
std::vector<bool> ServeBatchByLinks(Session& s, const std::vector<BatchFile*>& sending,
                                    std::vector<std::string>& notes) {
  std::vector<LinkedFile> links;
  for (const BatchFile* file : sending)
    links.push_back(LinkedFile{file->Path, file->Entry.FileName, file->Plan.SizeBytes, ""});
  std::size_t taken = 0;
  const auto count = [&](std::size_t i) {
    BatchFile& file = *sending[i];
    CountArrived(s, file.Plan.SizeBytes);
    Settle(s, file, DownloadOutcome::Sent, notes);
    AddNote(notes, UpdateUserRecord(s));
    ++taken;
    NoteForSysop(s.Devices.Console, kProgressRow,
                 "Links taken: " + std::to_string(taken) + " of " + std::to_string(sending.size()));
  };
  NoteForSysop(s.Devices.Console, kProgressRow, "Links taken: 0 of " + std::to_string(sending.size()));
  std::vector<bool> arrived = ServeByLinks(s, links, notes, count);
  // A link that ended with the caller gone is interrupted with the rest, not failed.
  if (std::count(arrived.begin(), arrived.end(), false) > 0) CheckCarrier(s);
  return arrived;
}

}  // namespace

Next RestoreAndSendBatch(Session& s, const std::vector<TapeEntry>& entries, const ProtocolChoice& protocol) {
  std::vector<std::string> notes;
  std::vector<BatchFile> files = PlanFiles(s, entries, protocol, notes);
  std::vector<BatchFile*> sending;
  std::optional<std::string> list;
  try {
    RunBatchRestore(s, files, protocol, notes);
    FitAgain(s, files, protocol, notes);
    sending = Waiting(files);
    std::vector<bool> arrived;
    const bool by_links = &protocol == &WebLinkChoice();
    if (!sending.empty() && by_links) {
      arrived = ServeBatchByLinks(s, sending, notes);
    } else if (!sending.empty()) {
      list = s.Values.Run.Programs.SentList;
      arrived = RunBatchSend(s, sending, protocol, *list, notes);
    }
    // The links' files were counted as they arrived; CountBatch writes the rest as failed.
    std::size_t sent = CountBatch(s, sending, arrived, DownloadOutcome::Failed, notes);
    if (by_links) sent = static_cast<std::size_t>(std::count(arrived.begin(), arrived.end(), true));
    AddNote(notes, UpdateUserRecord(s));
    ShowBatchResult(s, files, sent, BatchBytes(sending, &arrived));
  } catch (...) {
    // Cut short (a hang-up, the board's signal, the caller's time): the files the batch file
    // listed before it was ended arrived, and are counted (a link's file was counted as it
    // completed); the rest stay interrupted. No result screen follows to show the sysop a
    // ledger that refused a row: tardex.err has it.
    std::vector<std::string> faults;
    // The user file and tardex.err are found from the home folder, whatever program was running.
    s.State.CurrentDir = s.Values.Settings.HomeDir;
    if (list) {
      const auto arrived = ArrivedFiles(PathsOf(sending), ReadSentList(*list), true, true);
      if (CountBatch(s, sending, arrived, DownloadOutcome::Interrupted, faults) > 0)
        if (std::string note = UpdateUserRecord(s); !note.empty()) faults.push_back(std::move(note));
    }
    for (BatchFile& file : files)
      if (!file.Settled) Settle(s, file, DownloadOutcome::Interrupted, faults);
    for (const std::string& fault : faults)
      if (s.Devices.Ledger || fault.rfind("Not in the ledger", 0) != 0)
        AppendErrorLog(s, RunError{kFileAccessError, fault, 0, true});
    throw;
  }
  return AskAnotherFile(s, notes);
}

}  // namespace tardex
