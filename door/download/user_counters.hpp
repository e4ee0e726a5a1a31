#pragma once
// The caller's record in the board's user file learns what was fetched through the door, so that
// the board's own download counters and ratios include it.
#include <string>

namespace tardex {

struct Session;

// Adds what the run has sent since the last write: files to both file counters, the files' sizes
// to both byte counters. Nothing happens in a local start. Returns a word for the sysop when the record
// could not be found or written (it is left alone and the downloads stay owed; a failure of the
// disk also goes to tardex.err), else an empty text.
std::string UpdateUserRecord(Session& s);

}  // namespace tardex
