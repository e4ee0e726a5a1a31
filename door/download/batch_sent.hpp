#pragma once
// Which files of a batch reached the caller. The door names a file in the protocol folder in
// TARDEX_BATCH_SENT; the batch file writes there the path of each file that arrived, one a line.
// A batch file that writes no list (a sysop's own, written for one file at a time) is judged by
// its marker alone, for every file.
#include <optional>
#include <string>
#include <vector>

#include "door/core/records/session.hpp"

namespace tardex {

// batch.sent in the protocol folder; batchN.sent on node N.
std::string SentListPath(const CallerValues& values);

// Removes a list left from before, just ahead of the batch file; fails like any file operation.
void RemoveSentList(const std::string& path);

// The list's text, or nothing when the batch file wrote none.
std::optional<std::string> ReadSentList(const std::string& path);

// For each of `paths` (the batch's files, as the batch file was given them), whether it arrived:
// listed in `list` (a line of the list is one path; a path not of the batch counts for nothing);
// without a list, all when the batch file ran and left no marker, else none.
std::vector<bool> ArrivedFiles(const std::vector<std::string>& paths, const std::optional<std::string>& list,
                               bool batch_ran, bool marked);

}  // namespace tardex
