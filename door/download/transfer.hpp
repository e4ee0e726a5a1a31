#pragma once
// Fetching the file from tape and sending it: the tape utility, the sysop's protocol batch file,
// the marker that tells how the transfer went, and the bookkeeping afterwards.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "door/core/records/session.hpp"
#include "door/core/records/tape_entry.hpp"
#include "door/download/download_record.hpp"
#include "door/download/protocol.hpp"
#include "platform/devices.hpp"

namespace tardex {

// Restores the entry, sends it, shows the result and asks whether the caller wants another file.
Next RestoreAndSend(Session& s, const TapeEntry& entry, const TransferPlan& plan);

// Restores the entry for the caller's look inside it, as a download restores it, and returns
// where it stands; nothing when the restore left no file (the notes say why).
std::optional<std::string> RestoreForLook(Session& s, const TapeEntry& entry, std::vector<std::string>& notes);

// After the ready-to-send box: the caller's key, the word for a receiver he starts by hand, and
// the transfer marker of before removed.
void AwaitReceiver(Session& s);

// The door's current directory: where bare file names open and where the next outside program
// runs. `dir` is one of the settings' folders, found at start-up. Fails like any file operation
// when it is no directory.
void EnterDirectory(SessionState& state, const std::string& dir);

// A name from a catalogue that stays inside its area's restore path once joined to it.
bool RestorableName(const std::string& file_name);

// The tape utility's command, run in the current directory (the tape directory).
ProgramCall RestoreCall(const Session& s, const TapeEntry& entry, const std::string& restored_path);
// The same for several files of one volume, given in one run: TAPE RESTORE PATH... /V=VOLUME.
ProgramCall RestoreCall(const Session& s, const std::string& volume, const std::vector<std::string>& paths);
// Start-up finds the outside programs' fixed parts once, into RunFacts.Programs: the tape
// utility of the tape directory, else the first one on the search path, and the rest.
void TakeProgramFiles(Session& s);
// A node's restored files go into a folder of its own in the restore path, made (with the folders
// above it) when missing: a tape utility need not make folders. Returns the sysop's word when it
// could not be made.
std::optional<std::string> MakeNodeFolder(const CallerValues& values, const TapeEntry& entry);

// Runs one program of the transfer, watched: the caller still there, the door not told to end,
// his time not run out once the program has had `estimate_minutes`. `each_second`, when given,
// is called at every look (about once a second). A program the watch had to end ends the session
// the way its cause does, before anything is counted.
std::optional<std::string> RunWatched(Session& s, ProgramCall call, float estimate_minutes,
                                      const std::function<void()>& each_second = {});
// The protocol batch file of `plan`, in the current directory, talking to the caller on a
// descriptor of its own after everything the door sent; `environment` is added to what it learns
// of the door. Returns why it could not be started, when it could not.
std::optional<std::string> RunBatchFile(Session& s, const TransferPlan& plan,
                                        const std::vector<std::string>& environment,
                                        const std::function<void()>& each_second = {});

// A file that reached the caller, counted in the run's tally at `bytes`.
void CountArrived(Session& s, std::int64_t bytes);
// The day's figures below the result.
void ShowStatistics(Session& s);
// Below the result screen: the sysop's `notes`, the day's figures and the last question.
Next AskAnotherFile(Session& s, const std::vector<std::string>& notes);

// The protocol batch file's command, run in the current directory (the protocol directory) with
// `line`, the caller's line opened for it, as its standard input and output; -1: no line.
ProgramCall SendCall(const CallerValues& values, const SessionState& state, const TransferPlan& plan,
                     int line);

// Where the batch file leaves its word that the transfer failed: transfer.bad in the protocol
// folder, transferN.bad on node N.
std::string TransferMarkerPath(const CallerValues& values);

// Removes a marker left from before, just ahead of the batch file; a marker that cannot be removed
// fails like any file operation, before anything is sent.
void RemoveTransferMarker(const CallerValues& values);

// True when the transfer failed: the batch file did not run or left its marker, which is then
// removed.
bool CheckTransferMarker(const CallerValues& values, bool batch_ran);

// Counts a transfer that did not fail, writes the user file and gives the download's ledger `row`
// its outcome, then shows the result, the day's figures and the sysop's `notes`, and asks the last
// question.
Next FinishTransfer(Session& s, const TapeEntry& entry, const TransferPlan& plan, bool transfer_failed,
                    std::vector<std::string> notes, const DownloadRow& row);

}  // namespace tardex
