/*
 * Opens and closes the call's row in the ledger: State.CallRow carries the row's number from
 * BeginCallRow to EndCallRow, zero means no row is open, and a RunError from the ledger is logged
 * and goes no further.
 */
#include "door/flow/call_rows.hpp"

#include <algorithm>
#include <limits>

#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/error_log.hpp"

namespace tardex {

namespace {

// A negative user number reaches the ledger as 0, so -1 becomes 0.
long long UserNumberOf(const Session& s) { return std::max(0LL, s.Values.Counts.UserNumber); }

}  // namespace

void BeginCallRow(Session& s) {
  if (!s.Devices.Ledger) return;
  const long long user = UserNumberOf(s);
  try {
    s.State.CallRow = s.Devices.Ledger->BeginCall({s.Values.Run.CallerName, user, s.Values.Run.Node, s.Values.Run.CallStarted});
    // Without a row of its own the call comes after every call the ledger holds.
    const long long before = s.State.CallRow > 0 ? s.State.CallRow : std::numeric_limits<long long>::max();
    s.Values.Run.PreviousCall = s.Devices.Ledger->PreviousCall(before, user, s.Values.Run.CallerName);
  } catch (const RunError& error) {
    AppendErrorLog(s, error);
  }
}

void EndCallRow(Session& s) {
  if (!s.Devices.Ledger || s.State.CallRow == 0) return;
  try {
    s.Devices.Ledger->EndCall(s.State.CallRow, s.Devices.Clock.WallTime());
  } catch (const RunError& error) {
    AppendErrorLog(s, error);
  }
  // Cleared even when the write failed, so a second EndCallRow does nothing.
  s.State.CallRow = 0;
}

}  // namespace tardex
