#pragma once
// The catalogue entry the caller asked for, as the download pipeline receives it.
#include <string>

namespace tardex {

struct TapeEntry {
  std::string FileName;       // the catalogue's name, in the catalogue's letter case
  std::string SizeText;       // the size column's non-blank characters, unconverted
  int CatalogueNumber = 0;    // 1-4
  std::string RestorePath;    // of the catalogue's area
  std::string Volume;         // of the catalogue's area
  std::string RequestedName;  // the caller's answer as typed
};

}  // namespace tardex
