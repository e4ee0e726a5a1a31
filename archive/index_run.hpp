#pragma once
// tardex-index: the door's catalogues, area lists and the tape utility's map, built from the
// volumes of the table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/volume_worker.hpp"

namespace tardex::archive {

struct IndexOptions {
  std::string Table = "tardex.vol";
  std::string Config = "tardex.cfg";
  std::string Map;           // empty: tardex.map in the tape folder tardex.cfg names
  std::string Output = ".";  // where TLISTn.TXT and AREAn.LST go
  bool Progress = false;
  // Every member read whole, so that what the format checks (CRCs, codecs) is checked.
  bool Verify = false;
  // The memory a volume's files may take while they are put in order; the rest waits in
  // scratch files in the output folder.
  std::size_t SortMemory = 4 << 20;
  // Each volume is read in a worker process within these limits; a volume past one is skipped.
  WorkerLimits Limits;
  // Volumes read side by side; 0: as many as the cores this run may use.
  unsigned Jobs = 0;
  // The run's moment in tardex.new, seconds since 1970; 0: the clock's (tests give their own).
  std::int64_t Now = 0;
};

// The cores this process may run on.
unsigned UsableCores();

// Exit statuses.
constexpr int kIndexDone = 0;
constexpr int kIndexSkipped = 1;  // built, but a volume or member could not be read
constexpr int kIndexFailed = 2;   // nothing written: a bad command line, table or settings file

// Reports go to `report` (skips, faults, the summary), one line each.
int RunIndex(const IndexOptions& options, std::vector<std::string>& summary,
             std::vector<std::string>& report);

}  // namespace tardex::archive
