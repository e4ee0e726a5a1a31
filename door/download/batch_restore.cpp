/*
 * Groups places in the volume list into tape runs by a linear search of the runs made so far.
 */
#include "door/download/batch_restore.hpp"

#include <algorithm>


namespace tardex {

std::vector<RestoreRun> RestoreRuns(const std::vector<std::string>& volumes, bool several_a_run) {
  std::vector<RestoreRun> runs;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    const auto same = std::find_if(runs.begin(), runs.end(),
                                   [&](const RestoreRun& run) { return run.Volume == volumes[i]; });
    // Volumes A, B, A give A {0, 2} and B {1}; with several_a_run false, three runs of one place
    // each.
    if (several_a_run && same != runs.end())
      same->Files.push_back(i);
    else
      runs.push_back({volumes[i], {i}});
  }
  return runs;
}

}  // namespace tardex
