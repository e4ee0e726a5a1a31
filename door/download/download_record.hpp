#pragma once
// Each download goes into the door's ledger, failed and interrupted ones too, so that the next call
// of the same caller on any node knows what was fetched today.
#include <string>

#include "door/core/download_ledger.hpp"
#include "door/core/tape_entry.hpp"
#include "door/core/transfer_plan.hpp"

namespace tardex {

struct Session;

// Writes the download with its outcome; returns a word for the sysop when the ledger could not
// take it, else an empty text. `started` is the ledger time the restore began.
std::string RecordDownload(Session& s, const TapeEntry& entry, const TransferPlan& plan,
                           DownloadOutcome outcome, const std::string& started);

// The ledger's time of now.
std::string LedgerNow(Session& s);

}  // namespace tardex
