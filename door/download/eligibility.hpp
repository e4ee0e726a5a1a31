#pragma once
// The rules that decide whether the caller may go on: area levels, the daily allowances, the
// per-run allowance and the limits file, and the last checks of a file before the tape is touched.
#include <cstdint>
#include <optional>

#include "door/core/records/session.hpp"
#include "door/core/records/tape_entry.hpp"
#include "door/core/records/transfer_plan.hpp"

namespace tardex {

void PrepareDownloadLimits(Session& s);
void CheckDailyAllowance(Session& s);
// True when the caller may enter; otherwise the refusal was shown and the menu comes next.
bool CheckAreaAccess(Session& s, float required_level);
void CheckRequestAllowance(Session& s);
// What the day's byte allowance leaves once `used` bytes are taken; a sum past what the door counts
// in stops at the largest.
std::int64_t BytesLeftToday(const DownloadTally& t, std::int64_t used);

constexpr int kMaxLimitRows = 11;

// An empty file gets the notice, never the tape. A catalogue size of exactly "0" says so before
// the protocol is asked; any other size that reads as no bytes, once the plan has counted them.
bool ListedAsEmpty(const TapeEntry& entry);
Next EmptyFileNotice(Session& s, const TapeEntry& entry);

// The file's size against the day's allowance and its time against the caller's minutes: runs
// the restore and the transfer when both pass; otherwise the notice, and the caller tries another.
Next CheckTransfer(Session& s, const TapeEntry& entry, const TransferPlan& plan);

// The checks of CheckTransfer alone: the notice that refused and where the caller goes next, or
// nothing when the file may be sent. Made again on the size of the file the restore gave.
std::optional<Next> RefuseTransfer(Session& s, const TapeEntry& entry, const TransferPlan& plan);

}  // namespace tardex
