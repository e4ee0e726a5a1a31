#pragma once
// One volume read file by file: a folder walked in name order, or anything libarchive reads (tar
// with or without compression, ISO 9660 with Joliet or Rock Ridge names, zip, 7z, ...) from a
// file or a tape device, in the order the volume holds its files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/volume_table.hpp"

struct archive;
struct archive_entry;

namespace tardex::archive {

struct Member {
  std::string Path;  // as the volume spells it; the tape utility looks for exactly this
  std::uint64_t Size = 0;
  std::int64_t ModTime = 0;  // seconds since 1970, UTC
};

class VolumeReader {
 public:
  explicit VolumeReader(const VolumeSource& source);
  ~VolumeReader();
  VolumeReader(const VolumeReader&) = delete;
  VolumeReader& operator=(const VolumeReader&) = delete;

  // Puts a tape in the drive (its load command) and opens the volume; false with Error() set.
  bool Open();

  enum class Step { Member, Unreadable, End, Broken };
  // The next plain file. Unreadable: this one cannot be read (Error() says why, the member's
  // path is filled in), the next may be. Broken: nothing more of the volume can be read.
  Step Next(Member& member);

  // For the member Next gave: up to `max` bytes of its data; false on a read error.
  bool ReadSome(std::string& out, std::size_t max);
  // The member as an archive: the text of the FILE_ID.DIZ or DESC.SDI it holds, if it can tell.
  std::optional<std::string> InnerCaption();
  // Copies the member's data to `fd`; false with Error() set on a read or write error.
  bool CopyTo(int fd, std::uint64_t& copied);
  // Done with the member: false when its data cannot be read to the end (the member is
  // unreadable, Error() says why).
  bool Finish();

  // Bytes of the volume read so far, for the progress line.
  std::uint64_t BytesRead() const;
  const std::string& Error() const { return error_; }

 private:
  bool OpenFolder();
  void NeedBuffer();
  bool RunLoadCommand();
  std::string FolderPath(const std::string& member) const;
  std::string ArchiveError() const;

  const VolumeSource& source_;
  struct ::archive* archive_ = nullptr;
  std::string error_;
  std::vector<char> buffer_;
  // A folder volume: its files, the next one, the open one.
  std::vector<std::string> files_;
  std::size_t next_ = 0;
  int fd_ = -1;
  std::string current_;
  std::uint64_t folder_bytes_ = 0;
};

// A member path the tape utility may look for in a folder: relative, with no ".." in it.
bool SafeMemberPath(const std::string& path);

}  // namespace tardex::archive
