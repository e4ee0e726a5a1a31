#include "door/download/archive_members.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "platform/letter_case.hpp"

namespace tardex {

namespace {

using Reader = std::unique_ptr<archive, int (*)(archive*)>;

// A description kept at the archive's top is the board's own; one in a folder is some other file's.
int DescriptionRank(const std::string& name) {
  if (EqualIgnoringCase(name, "FILE_ID.DIZ")) return 2;
  if (EqualIgnoringCase(name, "DESC.SDI")) return 1;
  return 0;
}

void ReadDescription(archive* a, std::string& out) {
  out.assign(kDescriptionBytes, '\0');
  const la_ssize_t got = archive_read_data(a, out.data(), out.size());
  out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
}

}  // namespace

std::optional<ArchiveListing> ReadArchiveMembers(const std::string& path, std::string& fault) {
  Reader a(archive_read_new(), archive_read_free);
  if (!a) {
    fault = "out of memory";
    return std::nullopt;
  }
  // Archives only: a plain file read as "raw" or a lone compressed stream holds no members.
  archive_read_support_filter_all(a.get());
  archive_read_support_format_all(a.get());
  if (archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    fault = archive_error_string(a.get()) ? archive_error_string(a.get()) : "not an archive";
    return std::nullopt;
  }
  ArchiveListing listing;
  int description_rank = 0;
  archive_entry* entry = nullptr;
  while (true) {
    const int step = archive_read_next_header(a.get(), &entry);
    if (step == ARCHIVE_EOF) break;
    if (step < ARCHIVE_WARN) {
      if (listing.Total == 0) {
        fault = archive_error_string(a.get()) ? archive_error_string(a.get()) : "not an archive";
        return std::nullopt;
      }
      break;  // what was read before the break is still what the archive holds
    }
    if (archive_entry_filetype(entry) == AE_IFDIR) continue;
    const char* name = archive_entry_pathname(entry);
    ArchiveMember member{name ? name : "", archive_entry_size(entry), std::nullopt};
    if (archive_entry_mtime_is_set(entry)) member.Date = archive_entry_mtime(entry);
    ++listing.Total;
    const int rank = DescriptionRank(member.Name);
    if (rank > description_rank) {
      ReadDescription(a.get(), listing.Description);
      description_rank = rank;
    }
    if (listing.Members.size() < kListedMembers) listing.Members.push_back(std::move(member));
  }
  return listing;
}

}  // namespace tardex
