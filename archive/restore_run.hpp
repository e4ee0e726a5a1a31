#pragma once
// tardex-tape RESTORE PATH... /V=VOLUME: the files the catalogue calls by the last parts of the
// PATHs, put back at those paths from the volumes the builder's map names for them, each volume
// read once for all of its files.
#include <cstdio>
#include <string>
#include <vector>

namespace tardex::archive {

struct RestoreRequest {
  std::vector<std::string> Paths;  // where the files go; the last part of each is the 8.3 name
  std::string Volume;              // the /V= the door gave
  std::string Map = "tardex.map";
};

constexpr int kRestored = 0;     // every file is at its path, whole (or was there and is kept)
constexpr int kNotRestored = 1;  // a file is not: nothing at its path has changed
constexpr int kBadRestoreCommand = 2;

// `answers` is read for the answers to "Overwrite (Y/N)?", one a path found there, in the order
// of the paths; what is said goes to `said`, faults to `faults`.
int RunRestore(const RestoreRequest& request, std::FILE* answers, std::FILE* said, std::FILE* faults);

}  // namespace tardex::archive
