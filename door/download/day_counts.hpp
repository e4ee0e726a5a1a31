#pragma once
// The day's counts and allowances a drop file does not carry: fetched today from the ledger, on
// every node; allowed a day from allowances.cfg. Where the drop file has them, they rule.
namespace tardex {

struct Session;

// Fills the caller values of lines 13 to 16 that the drop file did not bring. A level the table
// does not list gets no downloads at all. Without the ledger those values cannot be known, and
// start-up fails with the reason the ledger could not be opened.
void TakeDayCounts(Session& s);

// A caller whose level the table does not list is told so and goes back to the board.
void CheckLevelListed(Session& s);

}  // namespace tardex
