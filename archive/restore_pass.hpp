#pragma once
// The paths of one tardex-tape RESTORE and the pass over a volume that fills them: the volume is
// read once from its start, each member a path wants copied to that path as it goes by, so that
// ten files of one compressed volume (or of one tape) cost one reading of it, not ten.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/volume_reader.hpp"
#include "archive/volume_table.hpp"

namespace tardex::archive {

// The member to look for: the map's copy (its path at its place among the volume's files; at no
// place, from an older map, the first copy of the path), or, for a file the map does not list (a
// catalogue line the sysop wrote himself), the first file on the volume whose own name is the
// name asked for. A folder holds a path once: its files are found by path alone.
struct Wanted {
  std::string Path;
  bool ByName = false;
  std::uint64_t Place = 0;
  bool Matches(const Member& m, std::uint64_t place) const;
  // Past the place, the copy is not on the volume.
  bool Passed(std::uint64_t place) const { return !ByName && Place != 0 && place >= Place; }
};

// One path the door named, from the map's look-up to its end.
struct PathRestore {
  enum class End { Pending, Restored, Kept, NotRestored };
  std::string Path;        // where the file goes; its last part is the 8.3 name
  std::string Volume;      // the volume of the table that holds it, as the map or the door names it
  std::size_t Source = 0;  // that volume's place in the table
  Wanted Target;
  End Outcome = End::Pending;
};

// What tardex-tape says: every fault on `faults` as it comes, and on `said` the end of each path
// when it is known. Of a single path only its restore is said, in the one line it always had;
// of several each path gets its line (restored, kept, or not restored and why), so the sysop
// who runs a batch by hand reads which of them came back.
class RestoreReport {
 public:
  RestoreReport(std::FILE* said, std::FILE* faults, bool several)
      : said_(said), faults_(faults), several_(several) {}

  // A fault that ends no path (a bad line of the volumes table).
  void Fault(const std::string& text) const;
  void Restored(PathRestore& path) const;
  void Kept(PathRestore& path) const;
  // `why` said once, and each of `paths` ends not restored for it.
  void NotRestored(const std::vector<PathRestore*>& paths, const std::string& why) const;
  void NotRestored(PathRestore& path, const std::string& why) const { NotRestored({&path}, why); }

  std::FILE* Said() const { return said_; }

 private:
  std::FILE* said_;
  std::FILE* faults_;
  bool several_;
};

// Reads `source` once, from its start (a tape put in its drive once), for `paths`, every one of
// which wants a member of it: each is restored whole or ends not restored, and the reading
// stops as soon as none is left to find.
void RestoreFromVolume(const VolumeSource& source, const std::vector<PathRestore*>& paths,
                       const RestoreReport& report);

}  // namespace tardex::archive
