#include "door/flow/ledger_attach.hpp"

#include "door/core/errors.hpp"
#include "door/core/session.hpp"
#include "door/ledger/sqlite_ledger.hpp"
#include "platform/file_names.hpp"

namespace tardex {

void AttachLedger(Session& s) {
  try {
    s.ledger = std::make_unique<SqliteLedger>(ResolvePath(s.currentDir, kLedgerName));
  } catch (RunError& error) {
    if (!s.drop.FileCounts || !s.drop.ByteCounts) {
      error.logged = true;
      throw;
    }
    s.ledgerFault = error.detail;
  }
}

}  // namespace tardex
