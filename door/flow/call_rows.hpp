#pragma once
// The caller's call in the ledger: begun once the ledger is open, with the moment the caller's
// clock started, and ended on the door's way out.
namespace tardex {

struct Session;

// Writes the call's row and learns when the caller's previous call began. A ledger that cannot
// take it costs the caller nothing: tardex.err says so, and /new then counts from a week ago.
void BeginCallRow(Session& s);

// Gives the call its end; nothing when no row was begun.
void EndCallRow(Session& s);

}  // namespace tardex
