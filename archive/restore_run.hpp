#pragma once
// tardex-tape RESTORE PATH /V=VOLUME: the file the catalogue calls by the last part of PATH, put
// back at PATH from the volume the builder's map names for it.
#include <cstdio>
#include <string>

namespace tardex::archive {

struct RestoreRequest {
  std::string Path;    // where the file goes; its last part is the 8.3 name
  std::string Volume;  // the /V= the door gave
  std::string Map = "tardex.map";
};

constexpr int kRestored = 0;     // the file is at PATH, whole (or was there and is kept)
constexpr int kNotRestored = 1;  // nothing at PATH has changed
constexpr int kBadRestoreCommand = 2;

// `answers` is read for the answer to "Overwrite (Y/N)?"; what is said goes to `said`, faults to
// `faults`.
int RunRestore(const RestoreRequest& request, std::FILE* answers, std::FILE* said, std::FILE* faults);

}  // namespace tardex::archive
