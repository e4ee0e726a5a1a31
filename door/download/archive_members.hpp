#pragma once
// What an archive holds, as libarchive reads it: for the caller's look inside a file before he
// takes it. Only the download path's layer links libarchive in the door.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tardex {

struct ArchiveMember {
  std::string Name;  // as the archive spells it
  std::int64_t Size = 0;
  std::optional<std::int64_t> Date;  // seconds since 1970, when the archive keeps one
};

struct ArchiveListing {
  std::vector<ArchiveMember> Members;  // the first kListedMembers
  long Total = 0;                      // every member
  // FILE_ID.DIZ, else DESC.SDI, at the archive's top (any letter case), cut at kDescriptionBytes.
  std::string Description;
};

inline constexpr std::size_t kListedMembers = 2000;
inline constexpr std::size_t kDescriptionBytes = 4096;

// The members of the archive at `path`; nothing, with `fault` saying why, for a file libarchive
// does not read as an archive (or whose reading breaks off before its first member).
std::optional<ArchiveListing> ReadArchiveMembers(const std::string& path, std::string& fault);

}  // namespace tardex
