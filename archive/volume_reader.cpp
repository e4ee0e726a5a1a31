/*
 * Chooses the reader for a volume and holds the member reading that the readers share. Bytes come
 * from a subclass's ReadData through Read, which counts them since StartMember; ReadSome, CopyTo,
 * ReadToEnd and InnerCaption all go through it. They also share one buffer and one position in the
 * member, so each goes on where the last one stopped.
 */
#include "archive/volume_reader.hpp"

#include <archive.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/archive_entries.hpp"
#include "archive/folder_reader.hpp"
#include "archive/libarchive_reader.hpp"
#include "platform/write_fully.hpp"

namespace tardex::archive {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

}  // namespace

// The libarchive reader keeps a reference to the source, so the source must outlive it.
std::unique_ptr<VolumeReader> ReaderFor(const VolumeSource& source) {
  if (source.Kind == VolumeKind::Folder) return std::make_unique<FolderReader>(source);
  return std::make_unique<LibarchiveReader>(source);
}

// Refuses an empty path, an absolute one and any whole part "..": "a/../b" fails, while "a..b/c"
// passes.
bool SafeMemberPath(const std::string& path) {
  if (path.empty() || path[0] == '/') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (path.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
    start = slash + 1;
  }
  return true;
}

void VolumeReader::StartMember(std::uint64_t size, bool known) {
  size_ = size;
  size_known_ = known;
  data_read_ = 0;
}

// Allocated at the first use and kept for later members; the next read overwrites what it holds.
std::vector<char>& VolumeReader::Buffer() {
  if (buffer_.empty()) buffer_.resize(kBufferSize);
  return buffer_;
}

ssize_t VolumeReader::Read(char* to, std::size_t max) {
  const ssize_t k = ReadData(to, max);
  // Zero is the end of the data and a negative value a failure; neither changes the count.
  if (k > 0) data_read_ += static_cast<std::uint64_t>(k);
  return k;
}

// Fewer than max bytes with true means the member ended; after false, out may hold a part.
bool VolumeReader::ReadSome(std::string& out, std::size_t max) {
  std::vector<char>& buffer = Buffer();
  out.clear();
  while (out.size() < max) {
    const ssize_t k = Read(buffer.data(), std::min(buffer.size(), max - out.size()));
    if (k < 0) return false;
    if (k == 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(k));
  }
  return true;
}

// Every block goes to all descriptors before the next is read, so one pass fills several files. A
// failed write to one ends the copy for all. The size is not checked here: the caller compares
// copied with it.
bool VolumeReader::CopyTo(const std::vector<int>& fds, std::uint64_t& copied) {
  std::vector<char>& buffer = Buffer();
  copied = 0;
  while (true) {
    const ssize_t k = Read(buffer.data(), buffer.size());
    if (k < 0) return false;
    if (k == 0) return true;
    for (const int fd : fds) {
      if (!WriteFully(fd, std::string_view(buffer.data(), static_cast<std::size_t>(k)), -1)) {
        error_ = std::strerror(errno);
        return false;
      }
      // The disk starts writing what is copied while the rest is read, so that the sync at the
      // end finds little left to write (a pipe or a terminal ignores it).
      ::sync_file_range(fd, static_cast<off_t>(copied), k, SYNC_FILE_RANGE_WRITE);
    }
    copied += static_cast<std::uint64_t>(k);
  }
}

bool VolumeReader::ReadToEnd() {
  std::vector<char>& buffer = Buffer();
  while (true) {
    const ssize_t k = Read(buffer.data(), buffer.size());
    if (k < 0) return false;
    if (k == 0) break;
  }
  // Bytes taken earlier by ReadSome or InnerCaption are in data_read_ too, so the whole member is
  // measured, not just this call's share.
  if (size_known_ && data_read_ != size_) {
    error_ = "holds " + std::to_string(data_read_) + " bytes, not the " + std::to_string(size_) +
             " its header says";
    return false;
  }
  return true;
}

// Feeds the member's data to a second libarchive reader. The block points into the shared buffer
// and holds until the next call.
ssize_t VolumeReader::ReadForInner(struct ::archive*, void* reader, const void** block) {
  auto* self = static_cast<VolumeReader*>(reader);
  std::vector<char>& buffer = self->Buffer();
  *block = buffer.data();
  return self->Read(buffer.data(), buffer.size());
}

// The member read as it streams past: what suits a volume that cannot seek.
std::optional<std::string> VolumeReader::InnerCaption() {
  // Allocates the buffer now, so the callback need not do so from inside libarchive.
  Buffer();
  struct ::archive* inner = NewArchiveReader();
  std::optional<std::string> caption;
  if (archive_read_open(inner, this, nullptr, ReadForInner, nullptr) == ARCHIVE_OK)
    caption = CaptionIn(inner);
  archive_read_free(inner);
  return caption;
}

}  // namespace tardex::archive
