#pragma once
// What a download leaves behind: a row in the door's ledger for every attempt, so that the next call
// on any node knows what was fetched today, and the caller's record in the board's user file.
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
std::string LedgerNow(Clock& clock);

// Adds what the run has sent since the last write to the user file: files to both file counters,
// the files' sizes to both byte counters; nothing in a local start. Returns a word for the sysop
// when the record could not be found or written (it is left alone and the downloads stay owed; a
// failure of the disk also goes to tardex.err), else an empty text.
std::string UpdateUserRecord(Session& s);

}  // namespace tardex
