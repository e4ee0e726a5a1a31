#pragma once
// What the volume readers take from libarchive alike: a reader of every kind it knows, a
// member's names as UTF-8, and the caption of an archive inside a volume.
#include <optional>
#include <string>

struct archive;
struct archive_entry;

namespace tardex::archive {

// A libarchive reader of every format and filter it has.
struct ::archive* NewArchiveReader();

// The member's path and, for a hard link, the path it links to: as the volume holds them when
// that is UTF-8 already, else made UTF-8 as libarchive can.
std::string MemberPathOf(struct archive_entry* entry);
std::string LinkPathOf(struct archive_entry* entry);

// The text of the FILE_ID.DIZ or DESC.SDI in an opened archive, if it can tell.
std::optional<std::string> CaptionIn(struct ::archive* inner);

}  // namespace tardex::archive
