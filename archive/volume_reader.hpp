#pragma once
// One volume read file by file, whatever kind it is: what tardex-index and tardex-tape ask of
// every reader. The readers are a folder walked in name order (folder_reader) and anything
// libarchive reads from a file or a tape device (libarchive_reader); a new kind of volume is a
// new reader beside them, made by ReaderFor.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/volume_table.hpp"

struct archive;

namespace tardex::archive {

struct Member {
  std::string Path;  // as the volume spells it; the tape utility looks for exactly this
  std::uint64_t Size = 0;
  bool SizeKnown = true;     // false: its header gives none (a zip streamed from a tape), its data tells
  std::int64_t ModTime = 0;  // seconds since 1970, UTC
  // A hard link without data of its own (a tar's, or a second name of one file on a CD): the
  // path of the member before it whose data it has. Its size is that member's.
  std::string Link;
};

class VolumeReader {
 public:
  virtual ~VolumeReader() = default;
  VolumeReader(const VolumeReader&) = delete;
  VolumeReader& operator=(const VolumeReader&) = delete;

  // Makes the volume ready to read (a tape put in its drive first); false with Error() set,
  // also when it is no kind of volume the table may name.
  virtual bool Open() = 0;

  enum class Step { Member, Unreadable, End, Broken };
  // The next plain file or hard link. Unreadable: this one cannot be read (its header failed,
  // it is encrypted, its size is negative: Error() says why, the member's path is filled in
  // where it can be read), the next may be. Broken: nothing more of the volume can be read.
  // Two readers of one volume give the same steps: the Member steps, counted from 1, are the
  // places the map names files by.
  virtual Step Next(Member& member) = 0;

  // For the member Next gave: up to `max` bytes of its data; false on a read error.
  bool ReadSome(std::string& out, std::size_t max);
  // The member as an archive: the text of the FILE_ID.DIZ or DESC.SDI it holds, if it can tell.
  virtual std::optional<std::string> InnerCaption();
  // Copies the member's data to `fd`; false with Error() set on a read or write error.
  bool CopyTo(int fd, std::uint64_t& copied) { return CopyTo(std::vector<int>{fd}, copied); }
  // The same to every one of `fds` as the data passes, for a member wanted at several paths.
  bool CopyTo(const std::vector<int>& fds, std::uint64_t& copied);
  // Done with the member: false when its data cannot be read to the end (the member is
  // unreadable, Error() says why). `whole`: its data is read to the end whatever the format
  // could skip, so that every check of the format is made (the CRCs of a zip or 7z, a codec
  // libarchive lacks, a part of a split archive), and it must hold the bytes its size says.
  virtual bool Finish(bool whole = false) = 0;

  // Bytes of the open member's data read so far.
  std::uint64_t DataRead() const { return data_read_; }
  // Bytes of the volume read so far, for the progress line.
  virtual std::uint64_t BytesRead() const = 0;
  const std::string& Error() const { return error_; }

 protected:
  VolumeReader() = default;

  // Up to `max` bytes of the open member's data into `to`: 0 at its end, -1 with error_ set
  // when it cannot be read.
  virtual ssize_t ReadData(char* to, std::size_t max) = 0;

  // A new member is open: its size as its header gives it, `known` false when it gives none.
  void StartMember(std::uint64_t size, bool known);
  // The rest of the member's data read and thrown away; false when it cannot be, or when it
  // holds other than the bytes its size says.
  bool ReadToEnd();

  std::string error_;

 private:
  // ReadData, counted in DataRead.
  ssize_t Read(char* to, std::size_t max);
  // The buffer for members' data, made when a member is first read: a listing reads none.
  std::vector<char>& Buffer();
  // libarchive's read callback for an archive inside the member.
  static ssize_t ReadForInner(struct ::archive*, void* reader, const void** block);

  std::vector<char> buffer_;
  std::uint64_t size_ = 0;
  bool size_known_ = false;
  std::uint64_t data_read_ = 0;
};

// The reader for the volume's kind; Open it before the first Next.
std::unique_ptr<VolumeReader> ReaderFor(const VolumeSource& source);

// A member path the tape utility may look for in a folder: relative, with no ".." in it.
bool SafeMemberPath(const std::string& path);

}  // namespace tardex::archive
