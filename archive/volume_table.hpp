#pragma once
// The volumes table the sysop keeps beside the board: one line a volume, its number, the area 1-4
// whose lists it goes into, and where it is:
//     1   1   /srv/archive/games.tar.gz
//     2   2   /srv/archive/utils/                      (a folder)
//     7   3   tape:/dev/nst0  block=10240  load=mtx -f /dev/sg1 load 7
// Words are parted by blanks or tabs; a word may be in double quotes to hold blanks. "#" starts
// a comment line. `load=` takes the rest of the line as the command that puts the volume in the
// drive, run as its words, never through a shell.
#include <string>
#include <string_view>
#include <vector>

namespace tardex::archive {

enum class VolumeKind { Folder, ArchiveFile, TapeDevice };

struct VolumeSource {
  std::string Volume;  // as the table writes it; the door's /V= names it the same way
  int Area = 0;        // 1 to kAreaCount
  VolumeKind Kind = VolumeKind::ArchiveFile;
  std::string Location;    // a folder, a file or a device, relative paths taken from the table's folder
  long BlockSize = 10240;  // for a tape device: the size of one read
  std::vector<std::string> LoadCommand;  // for a tape device: what to run first; empty for none
  int Line = 0;
};

struct TableFault {
  int Line = 0;
  std::string Text;
};

struct VolumeTable {
  std::vector<VolumeSource> Volumes;  // in the table's order
  std::vector<TableFault> Faults;     // one for each line that could not be read
};

// `folder` is where the table lies; a location that is a directory there is a folder volume.
VolumeTable ParseVolumeTable(std::string_view content, const std::string& folder);

const VolumeSource* FindVolume(const VolumeTable& table, std::string_view volume);

// The words of one line: blanks and tabs part them, double quotes hold blanks in one.
std::vector<std::string> TableWords(std::string_view line);

}  // namespace tardex::archive
