#pragma once
// The moment each catalogued file came onto the board, kept from run to run in tardex.new
// (formats/first_seen): a file the previous run listed keeps its moment, a file it did not gets
// this run's. "The same file" is the same volume, the same path on it, the same size and the same
// date: a file a rebuilt volume holds changed is new, and so is one that comes back after a run
// that did not list it.
//
// On the first run (no tardex.new yet, or one that cannot be read) no moment is known, and each
// file is given its own date instead, no later than the run: callers who look for new files
// right after the sysop starts keeping them find the recently dated ones, not the whole archive.
//
// The lines of this run and those of the previous file are put in order of the file (sorted
// runs, archive/entry_runs) and matched in one pass, then put back in the catalogue's order:
// a board of a million files takes the memory of a few thousand.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/atomic_file.hpp"
#include "archive/entry_runs.hpp"

namespace tardex::archive {

class FirstSeenMoments {
 public:
  // `now`: the run's moment; `memory`: what the sorts may hold before they go to scratch files
  // in `folder`.
  FirstSeenMoments(std::int64_t now, std::size_t memory, std::string folder);

  // The new file under a scratch name beside `path`, where the previous one is read from.
  bool Open(const std::string& path, std::string& fault);
  // A catalogue line, in the catalogue's order.
  void Add(int area, const std::string& name, const std::string& volume, const Entry& file);
  // Reads the previous file, gives every line its moment and writes the new file whole (not yet
  // committed: File() goes with the lists). What the previous file could not give is said in
  // `report`, and `incomplete` set; false with `fault` when a scratch file of the sort failed.
  bool Finish(std::vector<std::string>& report, bool& incomplete, std::string& fault);
  AtomicFile& File() { return file_; }

 private:
  std::int64_t now_;
  // The memory of a sort each for this run's lines, the previous file's and the lines in the
  // catalogue's order again: each goes to its scratch file when it fills its own, never on
  // every line because another holds the memory.
  SortBudget budgets_[3];
  std::string folder_;
  std::string path_;
  AtomicFile file_;
  EntryRuns lines_;
  std::uint64_t added_ = 0;
};

}  // namespace tardex::archive
