#pragma once
// One volume read file by file: a folder walked in name order, or anything libarchive reads (tar
// with or without compression, ISO 9660 with Joliet or Rock Ridge names, zip, 7z, lha, rar, cab,
// cpio, xar) from a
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
  bool SizeKnown = true;  // false: its header gives none (a zip streamed from a tape), its data tells
  std::int64_t ModTime = 0;  // seconds since 1970, UTC
  // A hard link without data of its own (a tar's, or a second name of one file on a CD): the
  // path of the member before it whose data it has. Its size is that member's.
  std::string Link;
};

class VolumeReader {
 public:
  explicit VolumeReader(const VolumeSource& source);
  ~VolumeReader();
  VolumeReader(const VolumeReader&) = delete;
  VolumeReader& operator=(const VolumeReader&) = delete;

  // Puts a tape in the drive (its load command) and opens the volume; false with Error() set,
  // also when it is no kind of volume the table may name (a text file libarchive would take for
  // an mtree description, an ar archive).
  bool Open();

  enum class Step { Member, Unreadable, End, Broken };
  // The next plain file or hard link. Unreadable: this one cannot be read (libarchive failed its
  // header, it is encrypted, its size is negative: Error() says why, the member's path is filled
  // in where it can be read), the next may be. Broken: nothing more of the volume can be read.
  // Two readers of one volume give the same steps: the Member steps, counted from 1, are the
  // places the map names files by.
  Step Next(Member& member);

  // For the member Next gave: up to `max` bytes of its data; false on a read error.
  bool ReadSome(std::string& out, std::size_t max);
  // The member as an archive: the text of the FILE_ID.DIZ or DESC.SDI it holds, if it can tell.
  std::optional<std::string> InnerCaption();
  // Copies the member's data to `fd`; false with Error() set on a read or write error.
  bool CopyTo(int fd, std::uint64_t& copied);
  // Done with the member: false when its data cannot be read to the end (the member is
  // unreadable, Error() says why). `whole`: its data is read to the end whatever the format
  // could skip, so that every check of the format is made (the CRCs of a zip or 7z, a codec
  // libarchive lacks, a part of a split archive), and it must hold the bytes its size says.
  bool Finish(bool whole = false);

  // Bytes of the open member's data read so far.
  std::uint64_t DataRead() const { return data_read_; }
  // Bytes of the volume read so far, for the progress line.
  std::uint64_t BytesRead() const;
  const std::string& Error() const { return error_; }

 private:
  bool OpenFolder();
  bool ReadHeader(struct archive_entry*& entry, int& result);
  bool ReadToEnd();
  void NeedBuffer();
  bool RunLoadCommand();
  std::string FolderPath(const std::string& member) const;
  std::string ArchiveError() const;

  const VolumeSource& source_;
  struct ::archive* archive_ = nullptr;
  std::string error_;
  std::vector<char> buffer_;
  // The first header, read by Open to learn the volume's kind, waits there for Next.
  struct archive_entry* first_entry_ = nullptr;
  int first_result_ = 0;
  bool first_waiting_ = false;
  // Headers failed one after another without the volume being read further.
  int failed_in_place_ = 0;
  std::uint64_t failed_at_ = 0;
  // The open member: its size as its header gives it, and the bytes of its data read so far.
  std::uint64_t size_ = 0;
  bool size_known_ = false;
  std::uint64_t data_read_ = 0;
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
