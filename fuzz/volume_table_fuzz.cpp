// tardex.vol, any bytes at all: every line is read as a volume or named as a fault, and what is
// read is what a volume line can hold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/volume_table.hpp"

using namespace tardex::archive;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const VolumeTable table = ParseVolumeTable(content, "/nonexistent-board");
  for (const VolumeSource& v : table.Volumes) {
    if (v.Area < 1 || v.Area > 4 || v.Volume.empty() || v.Location.empty() || v.BlockSize < 1) std::abort();
    if (FindVolume(table, v.Volume) != &v) std::abort();  // no volume twice
    if (!v.LoadCommand.empty() && v.Kind != VolumeKind::TapeDevice) std::abort();
  }
  for (const TableFault& f : table.Faults)
    if (f.Line < 1 || f.Text.empty()) std::abort();
  return 0;
}
