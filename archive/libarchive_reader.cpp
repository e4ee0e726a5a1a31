#include "archive/libarchive_reader.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/archive_entries.hpp"

extern char** environ;

namespace tardex::archive {

namespace {

// Failed headers one after another with no byte of the volume read between them: libarchive
// is going nowhere, and the volume ends there.
constexpr int kMostFailuresInPlace = 64;

// The kinds of volume the table may name, as the messages name them.
constexpr const char* kVolumeKinds = "tar, ISO 9660, zip, 7z, lha, rar, cab, cpio or xar";

// The kinds of volume the table may name: whatever else libarchive reads (an mtree description,
// which any text file passes for, an ar archive, raw data) is refused. Volumes in lha, rar, cab,
// cpio and xar have been catalogued for years and stay.
bool IsVolumeFormat(int format) {
  switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_ISO9660:
    case ARCHIVE_FORMAT_ZIP:
    case ARCHIVE_FORMAT_7ZIP:
    case ARCHIVE_FORMAT_LHA:
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
    case ARCHIVE_FORMAT_CAB:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_XAR:
    case ARCHIVE_FORMAT_EMPTY:
      return true;
    default:
      return false;
  }
}

}  // namespace

LibarchiveReader::~LibarchiveReader() {
  if (archive_) archive_read_free(archive_);
}

std::string LibarchiveReader::ArchiveError() const {
  const char* text = archive_error_string(archive_);
  return text ? text : "libarchive gives no reason";
}

bool LibarchiveReader::Open() {
  if (source_.Kind == VolumeKind::TapeDevice && !RunLoadCommand()) return false;
  archive_ = NewArchiveReader();
  const std::size_t block =
      source_.Kind == VolumeKind::TapeDevice ? static_cast<std::size_t>(source_.BlockSize) : 64 * 1024;
  if (archive_read_open_filename(archive_, source_.Location.c_str(), block) != ARCHIVE_OK) {
    error_ = source_.Location + ": " + ArchiveError();
    return false;
  }
  // The first header says what the volume is.
  first_result_ = archive_read_next_header(archive_, &first_entry_);
  first_waiting_ = true;
  const int format = archive_format(archive_);
  if (first_result_ != ARCHIVE_EOF && format != 0 && !IsVolumeFormat(format)) {
    const char* kind = archive_format_name(archive_);
    error_ = source_.Location + ": read as " + (kind ? kind : "an archive") +
             ", which is no kind of volume (" + kVolumeKinds + ")";
    return false;
  }
  if (first_result_ == ARCHIVE_FATAL) {
    error_ = source_.Location + ": cannot be read as a volume (" + kVolumeKinds + "): " + ArchiveError();
    return false;
  }
  return true;
}

// The command runs as its words, with nothing of the door's standard input (the answers the
// door gives the tape utility are not the loader's to read).
bool LibarchiveReader::RunLoadCommand() {
  if (source_.LoadCommand.empty()) return true;
  std::vector<char*> argv;
  for (const std::string& word : source_.LoadCommand) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    error_ = "load command " + source_.LoadCommand[0] + ": " + std::strerror(failed);
    return false;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error_ = "load command " + source_.LoadCommand[0] +
           (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                              : std::string(" was ended by a signal"));
  return false;
}

VolumeReader::Step LibarchiveReader::Next(Member& member) {
  member = Member{};
  StartMember(0, false);
  block_ = nullptr;
  block_left_ = 0;
  zeros_ = 0;
  at_ = 0;
  ended_ = false;
  struct archive_entry* entry = nullptr;
  int r = ARCHIVE_OK;
  while (true) {
    if (!ReadHeader(entry, r)) return r == ARCHIVE_EOF ? Step::End : Step::Broken;
    // A member libarchive failed is named whatever it was: it may have been a file. A hard
    // link (of a tar, or a second name of a file on a CD) is one too.
    if (r != ARCHIVE_OK || archive_entry_filetype(entry) == AE_IFREG || archive_entry_hardlink(entry)) break;
  }
  member.Path = MemberPathOf(entry);
  if (r != ARCHIVE_OK) {
    error_ = ArchiveError();
    return Step::Unreadable;
  }
  failed_in_place_ = 0;
  return Describe(entry, member);
}

// The member of a whole header, or why it cannot be read.
VolumeReader::Step LibarchiveReader::Describe(struct archive_entry* entry, Member& member) {
  if (member.Path.empty()) {
    error_ = "a file whose name cannot be read";
    return Step::Unreadable;
  }
  if (archive_entry_is_data_encrypted(entry) || archive_entry_is_metadata_encrypted(entry)) {
    error_ = "encrypted";
    return Step::Unreadable;
  }
  bool size_known = false;
  // A hard link with data of its own is a file like any other; one without has its file's.
  const bool bare_link = archive_entry_hardlink(entry) != nullptr &&
                         (!archive_entry_size_is_set(entry) || archive_entry_size(entry) == 0);
  if (bare_link) {
    member.Link = LinkPathOf(entry);
    size_known = true;
  } else if (archive_entry_size_is_set(entry)) {
    if (archive_entry_size(entry) < 0) {
      error_ = "its size is negative (" + std::to_string(archive_entry_size(entry)) + ")";
      return Step::Unreadable;
    }
    member.Size = static_cast<std::uint64_t>(archive_entry_size(entry));
    size_known = true;
  }
  member.SizeKnown = size_known;
  member.ModTime = archive_entry_mtime_is_set(entry) ? archive_entry_mtime(entry) : 0;
  StartMember(member.Size, size_known);
  return Step::Member;
}

// The next header into `entry` and `result`: true for one to look at (whole, or failed by
// libarchive), false at the end (result ARCHIVE_EOF) or when the volume can be read no
// further (Error() says why).
bool LibarchiveReader::ReadHeader(struct archive_entry*& entry, int& result) {
  for (int retries = 0;;) {
    if (first_waiting_) {
      first_waiting_ = false;
      entry = first_entry_;
      result = first_result_;
    } else {
      result = archive_read_next_header(archive_, &entry);
    }
    if (result == ARCHIVE_EOF) return false;
    if (result == ARCHIVE_RETRY && ++retries < 16) continue;
    if (result == ARCHIVE_RETRY || result == ARCHIVE_FATAL) {
      error_ = ArchiveError();
      result = ARCHIVE_FATAL;
      return false;
    }
    if (result != ARCHIVE_OK) {
      const std::uint64_t at = BytesRead();
      failed_in_place_ = at == failed_at_ ? failed_in_place_ + 1 : 1;
      failed_at_ = at;
      if (failed_in_place_ > kMostFailuresInPlace) {
        error_ = ArchiveError() + " (and it reads no further)";
        result = ARCHIVE_FATAL;
        return false;
      }
    }
    return true;
  }
}

// The member's data block by block, a hole (a sparse tar's) given as zeros: between two blocks,
// and after the last up to where the end of the data stands. That end is not taken from an xar:
// libarchive names there the place in the whole volume, and its own reading by bytes would put
// that many zeros after each member's data but the first.
ssize_t LibarchiveReader::ReadData(char* to, std::size_t max) {
  while (block_left_ == 0 && zeros_ == 0) {
    if (ended_) return 0;
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(archive_, &block, &size, &offset);
    if (r == ARCHIVE_EOF) {
      ended_ = true;
      const bool end_known = (archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_XAR;
      if (end_known && offset > 0 && static_cast<std::uint64_t>(offset) > at_)
        zeros_ = static_cast<std::uint64_t>(offset) - at_;
      continue;
    }
    if (r != ARCHIVE_OK) {
      error_ = ArchiveError();
      return -1;
    }
    if (offset < 0 || static_cast<std::uint64_t>(offset) < at_) {
      error_ = "its data comes out of order";
      return -1;
    }
    zeros_ = static_cast<std::uint64_t>(offset) - at_;
    block_ = static_cast<const char*>(block);
    block_left_ = size;
  }
  std::size_t k = 0;
  if (zeros_ > 0) {
    k = static_cast<std::size_t>(std::min<std::uint64_t>(zeros_, max));
    std::memset(to, 0, k);
    zeros_ -= k;
  } else {
    k = std::min(block_left_, max);
    std::memcpy(to, block_, k);
    block_ += k;
    block_left_ -= k;
  }
  at_ += k;
  return static_cast<ssize_t>(k);
}

bool LibarchiveReader::Finish(bool whole) {
  if (whole) return ReadToEnd();
  if (archive_read_data_skip(archive_) < ARCHIVE_WARN) {
    error_ = ArchiveError();
    return false;
  }
  return true;
}

std::uint64_t LibarchiveReader::BytesRead() const {
  if (!archive_) return 0;
  const la_int64_t n = archive_filter_bytes(archive_, -1);
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

}  // namespace tardex::archive
