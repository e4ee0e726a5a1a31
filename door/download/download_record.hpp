#pragma once
// What a download leaves behind: a row in the door's ledger for every attempt, so that the next call
// on any node knows what was fetched today, and the caller's record in the board's user file.
#include <string>

#include "door/core/records/download_ledger.hpp"
#include "door/core/records/tape_entry.hpp"
#include "door/core/records/transfer_plan.hpp"

namespace tardex {

struct Session;

// A download's row in the ledger, written as the restore begins.
struct DownloadRow {
  ClockReading Started;  // when the restore began
  long long Row = 0;     // the ledger's row; 0 when the ledger could not take it then
  // The batch's mark (the row of its first file), kStartsBatch for the first before it is
  // written, 0 for a file on its own.
  long long Batch = 0;
};

// Writes the download as it starts (in the batch `row` names), so that a door that never gets to its end leaves it
// interrupted; returns a word for the sysop when the ledger could not take it, else an empty text.
std::string BeginDownload(Session& s, const TapeEntry& entry, const TransferPlan& plan, DownloadRow& row);

// Gives the download its outcome (a row the start could not write is written whole now); returns
// a word for the sysop when the ledger could not take it, else an empty text.
std::string RecordDownload(Session& s, const TapeEntry& entry, const TransferPlan& plan,
                           DownloadOutcome outcome, const DownloadRow& row);

// Adds what the run has sent since the last write to the user file: files to both file counters,
// the files' sizes to both byte counters; nothing in a local start. Returns a word for the sysop
// when the record could not be found or written (it is left alone and the downloads stay owed; a
// failure of the disk also goes to tardex.err), else an empty text.
std::string UpdateUserRecord(Session& s);

}  // namespace tardex
