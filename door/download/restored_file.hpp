#pragma once
// What the tape utility left at the restore path: the file the caller is sent, whose own size is
// what the checks, the counts and the ledger take, and the sysop's word when it is not the file
// the catalogue promised or no file at all.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/core/records/session.hpp"
#include "door/core/records/tape_entry.hpp"
#include "door/core/records/transfer_plan.hpp"

namespace tardex {

struct RestoredFile {
  std::optional<std::int64_t> Bytes;  // the size of the file at the path; none when no file is there
  std::string Missing;                // why there is none: what the path holds instead
};

// Looks at `path` (a link is followed to the file it names).
RestoredFile LookAtRestoredFile(const std::string& path);

// How a program ended, as the sysop reads it: "exit status 3", "killed by signal 9 (Killed)".
std::string WaitStatusText(int wait_status);

// The sysop's word on the restore `command` (the tape utility's arguments) that did not run
// cleanly or left no file, or an empty text when it ran to exit status 0 and left the file.
// `not_started` holds why the program could not be started, when it could not.
std::string RestoreFault(const std::vector<std::string>& command, const std::optional<std::string>& not_started,
                         int wait_status, const RestoredFile& file);

// The same for one `path` of a run that restored several.
std::string RestoreFault(const std::vector<std::string>& command, const std::optional<std::string>& not_started,
                         int wait_status, const RestoredFile& file, const std::string& path);

// The sysop's word when the file restored is not the size the catalogue gives it.
std::string SizeDifference(const TapeEntry& entry, const TransferPlan& plan, std::int64_t bytes);

// The entry and the plan as the restored file makes them: its size in the size text and the bytes,
// and the estimate worked out again for it at the caller's speed.
void ChargeRestoredSize(const CallerValues& values, TapeEntry& entry, TransferPlan& plan, std::int64_t bytes);

}  // namespace tardex
