#pragma once
// The last checks before the tape is touched: the file's size against the day's allowance and
// the time it will take against the caller's minutes.
#include "door/core/session.hpp"
#include "door/core/tape_entry.hpp"
#include "door/download/protocol.hpp"

namespace tardex {

// Runs the restore and the transfer when every check passes; otherwise the notice, and the
// caller tries another file.
Next CheckTransfer(Session& s, const TapeEntry& entry, const TransferPlan& plan);

}  // namespace tardex
