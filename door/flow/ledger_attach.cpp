#include "door/flow/ledger_attach.hpp"

#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/ledger/sqlite_ledger.hpp"
#include "platform/file_names.hpp"

namespace tardex {

void AttachLedger(Session& s) {
  try {
    s.Devices.Ledger = std::make_unique<SqliteLedger>(ResolvePath(s.State.CurrentDir, kLedgerName));
  } catch (const RunError& error) {
    // Whether the caller can be served without it is the day's counts' to say.
    s.Devices.LedgerFault = error.Detail;
  }
}

}  // namespace tardex
