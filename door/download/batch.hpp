#pragma once
// Several files in one call: the batch the caller picked, shown with what each allowance leaves,
// then the protocols that carry several files, and the restore and the send of them all.
#include <string>
#include <vector>

#include "door/core/records/session.hpp"
#include "door/core/records/tape_entry.hpp"
#include "door/core/records/transfer_plan.hpp"
#include "door/download/batch_fit.hpp"

namespace tardex {

// One file the caller asked for in a batch. A file the catalogue side could not find has only
// its name in the entry, and why in `LeftOut`.
struct BatchPick {
  TapeEntry Entry;
  std::string LeftOut;  // empty when the catalogues hold the file
};

// The batch screen, the caller's choice and, once he agrees, the protocol menu, the restore and
// the send. Returns where the caller goes next.
Next TakeBatch(Session& s, const std::vector<BatchPick>& picks);

// What the caller has left for a batch: the day's files and bytes, the run's allowance and his
// minutes, with the estimate of `protocol` at his speed.
BatchRoom RoomForBatch(Session& s, const ProtocolChoice& protocol);

}  // namespace tardex
