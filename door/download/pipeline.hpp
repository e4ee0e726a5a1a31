#pragma once
// From a catalogue match to a finished transfer: the protocol, the checks, the restore, the
// transfer and its bookkeeping. Each returns where the caller goes next.
#include "door/core/session.hpp"
#include "door/core/tape_entry.hpp"

namespace tardex {

Next SelectProtocol(Session& s, const TapeEntry& entry);
Next EmptyFileNotice(Session& s, const TapeEntry& entry);

}  // namespace tardex
