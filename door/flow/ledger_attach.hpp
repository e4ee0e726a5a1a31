#pragma once
// The session's download ledger: tardex.db in the door's folder, shared by every node.
namespace tardex {

struct Session;

// Opens the ledger for the session; when it cannot be opened, keeps why. A caller whose drop file
// brings the day's counts is then served as always and the sysop learns at each download that it
// went unrecorded; for a drop file without the counts the caller's day cannot be known, and
// start-up fails as it takes the day's counts.
void AttachLedger(Session& s);

}  // namespace tardex
