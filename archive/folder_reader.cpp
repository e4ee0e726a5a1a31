/*
 * Serves a folder as a volume of members. Open lists the plain files and sorts their paths; each
 * Next opens one, and ReadData, InnerCaption and Finish work on that member until Finish or the
 * following Next closes it. The VolumeSource is held by reference and has to outlive the reader.
 */
#include "archive/folder_reader.hpp"

#include <archive.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "archive/archive_entries.hpp"

namespace tardex::archive {

FolderReader::~FolderReader() { CloseMember(); }

void FolderReader::CloseMember() {
  // The -1 keeps a later call, from Next or the destructor, from closing the same descriptor
  // twice.
  if (fd_ >= 0) ::close(fd_), fd_ = -1;
}

bool FolderReader::Open() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root(source_.Location);
  if (!fs::is_directory(root, ec)) {
    error_ = source_.Location + ": not a folder";
    return false;
  }
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    error_ = source_.Location + ": " + ec.message();
    return false;
  }
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Links are not followed: a folder volume holds only what is in it.
    const auto status = it->symlink_status(ec);
    if (!ec && fs::is_regular_file(status))
      files_.push_back(it->path().lexically_relative(root).generic_string());
  }
  if (ec) {
    error_ = source_.Location + ": " + ec.message();
    return false;
  }
  // The walk gives files in no fixed order; sorted, an unchanged folder gives each member the same
  // place every run.
  std::sort(files_.begin(), files_.end());
  return true;
}

VolumeReader::Step FolderReader::Next(Member& member) {
  CloseMember();
  if (next_ == files_.size()) return Step::End;
  // Path is set before the open so that the caller can name a file that comes back Unreadable;
  // next_ has already moved past it.
  member = Member{files_[next_++], 0, true, 0, {}};
  StartMember(0, true);
  current_ = source_.Location + "/" + member.Path;
  fd_ = ::open(current_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = std::strerror(errno);
    return Step::Unreadable;
  }
  member.Size = static_cast<std::uint64_t>(st.st_size);
  member.ModTime = st.st_mtime;
  bytes_ += member.Size;
  StartMember(member.Size, true);
  return Step::Member;
}

ssize_t FolderReader::ReadData(char* to, std::size_t max) {
  const ssize_t k = ::read(fd_, to, max);
  if (k < 0) error_ = std::strerror(errno);
  return k;
}

std::optional<std::string> FolderReader::InnerCaption() {
  struct ::archive* inner = NewArchiveReader();
  std::optional<std::string> caption;
  // Opened by path, apart from fd_, so the position Finish reads on from does not move.
  if (archive_read_open_filename(inner, current_.c_str(), 64 * 1024) == ARCHIVE_OK)
    caption = CaptionIn(inner);
  archive_read_free(inner);
  return caption;
}

bool FolderReader::Finish(bool whole) {
  const bool read = !whole || ReadToEnd();
  CloseMember();
  return read;
}

}  // namespace tardex::archive
