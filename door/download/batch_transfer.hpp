#pragma once
// A batch fetched from tape and sent in one run of the protocol batch file: every file its own
// ledger row under the batch's mark, and the counts given exactly the files that arrived.
#include <vector>

#include "door/core/records/session.hpp"
#include "door/core/records/tape_entry.hpp"
#include "door/core/records/transfer_plan.hpp"

namespace tardex {

// Restores the batch's files (a run a volume where the tape utility takes several), checks them
// again on their own sizes, sends those that still fit, shows the result and asks whether the
// caller wants another file.
Next RestoreAndSendBatch(Session& s, const std::vector<TapeEntry>& entries, const ProtocolChoice& protocol);

}  // namespace tardex
