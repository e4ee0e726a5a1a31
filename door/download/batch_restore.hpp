#pragma once
// How a batch's files are fetched from tape: grouped by their area's volume, each volume read
// once where the tape utility takes several paths in one run, else one run a file.
#include <cstddef>
#include <string>
#include <vector>

namespace tardex {

// One run of the tape utility: a volume and the places in the batch of the files it restores.
struct RestoreRun {
  std::string Volume;
  std::vector<std::size_t> Files;
};

// The runs for files of `volumes` (one volume a file, in the batch's order): a run a volume, in the
// order each volume first comes, its files in the batch's order; or a run a file.
std::vector<RestoreRun> RestoreRuns(const std::vector<std::string>& volumes, bool several_a_run);

}  // namespace tardex
