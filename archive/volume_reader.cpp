#include "archive/volume_reader.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/letter_case.hpp"
#include "platform/write_fully.hpp"

extern char** environ;

namespace tardex::archive {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::size_t kCaptionMax = 16 * 1024;
constexpr int kInnerEntriesLooked = 4096;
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

struct ::archive* NewReader() {
  struct ::archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  return a;
}

// Well-formed UTF-8: no stray or overlong bytes, no surrogates, nothing past U+10FFFF.
bool IsUtf8(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const int more = *p >= 0xC2 && *p <= 0xDF   ? 1
                     : (*p & 0xF0) == 0xE0      ? 2
                     : *p >= 0xF0 && *p <= 0xF4 ? 3
                                                : 0;
    if (more == 0) return false;
    char32_t code = *p & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[k] & 0x3F);
    }
    if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    p += more + 1;
  }
  return true;
}

// The name as the volume holds it needs no conversion when it is UTF-8 already (the program
// runs in a UTF-8 locale); any other is made UTF-8 as libarchive can.
std::string NameOf(const char* native, const char* utf8) {
  if (native && IsUtf8(native)) return native;
  const char* raw = utf8 ? utf8 : native;
  return raw ? raw : "";
}

std::string MemberPathOf(struct archive_entry* entry) {
  return NameOf(archive_entry_pathname(entry), archive_entry_pathname_utf8(entry));
}

std::string LinkPathOf(struct archive_entry* entry) {
  return NameOf(archive_entry_hardlink(entry), archive_entry_hardlink_utf8(entry));
}

bool IsCaptionFile(std::string path) {
  const auto slash = path.rfind('/');
  const std::string name = UpperCase(slash == std::string::npos ? path : path.substr(slash + 1));
  return name == "FILE_ID.DIZ" || name == "DESC.SDI";
}

// Reads the caption out of an opened inner archive.
std::optional<std::string> CaptionIn(struct ::archive* inner) {
  struct archive_entry* entry = nullptr;
  for (int n = 0; n < kInnerEntriesLooked; ++n) {
    const int r = archive_read_next_header(inner, &entry);
    if (r == ARCHIVE_EOF || r == ARCHIVE_FATAL) break;
    if (r == ARCHIVE_RETRY) continue;
    if (archive_entry_filetype(entry) != AE_IFREG || !IsCaptionFile(MemberPathOf(entry))) continue;
    std::string text(kCaptionMax, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
      const la_ssize_t k = archive_read_data(inner, text.data() + got, text.size() - got);
      if (k < 0) return std::nullopt;
      if (k == 0) break;
      got += static_cast<std::size_t>(k);
    }
    text.resize(got);
    return text;
  }
  return std::nullopt;
}

struct OuterData {
  struct ::archive* outer;
  std::vector<char>* buffer;
  std::uint64_t* read;
};

la_ssize_t ReadOuter(struct ::archive*, void* data, const void** block) {
  auto* outer = static_cast<OuterData*>(data);
  *block = outer->buffer->data();
  const la_ssize_t k = archive_read_data(outer->outer, outer->buffer->data(), outer->buffer->size());
  if (k > 0) *outer->read += static_cast<std::uint64_t>(k);
  return k;
}

}  // namespace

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

VolumeReader::VolumeReader(const VolumeSource& source) : source_(source) {}

VolumeReader::~VolumeReader() {
  if (fd_ >= 0) ::close(fd_);
  if (archive_) archive_read_free(archive_);
}

std::string VolumeReader::ArchiveError() const {
  const char* text = archive_error_string(archive_);
  return text ? text : "libarchive gives no reason";
}

bool VolumeReader::Open() {
  if (source_.Kind == VolumeKind::Folder) return OpenFolder();
  if (source_.Kind == VolumeKind::TapeDevice && !RunLoadCommand()) return false;
  archive_ = NewReader();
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
bool VolumeReader::RunLoadCommand() {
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

bool VolumeReader::OpenFolder() {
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
  std::sort(files_.begin(), files_.end());
  return true;
}

std::string VolumeReader::FolderPath(const std::string& member) const {
  return source_.Location + "/" + member;
}

VolumeReader::Step VolumeReader::Next(Member& member) {
  if (fd_ >= 0) ::close(fd_), fd_ = -1;
  if (source_.Kind == VolumeKind::Folder) {
    if (next_ == files_.size()) return Step::End;
    member = Member{files_[next_++], 0, true, 0, {}};
    current_ = FolderPath(member.Path);
    fd_ = ::open(current_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      error_ = std::strerror(errno);
      return Step::Unreadable;
    }
    member.Size = static_cast<std::uint64_t>(st.st_size);
    member.ModTime = st.st_mtime;
    folder_bytes_ += member.Size;
    size_ = member.Size;
    size_known_ = true;
    data_read_ = 0;
    return Step::Member;
  }
  member = Member{};
  size_known_ = false;
  size_ = 0;
  data_read_ = 0;
  struct archive_entry* entry = nullptr;
  int r = ARCHIVE_OK;
  while (true) {
    if (!ReadHeader(entry, r)) return r == ARCHIVE_EOF ? Step::End : Step::Broken;
    // A hard link of a tar, or a second name of a file on a CD, carries no data of its own
    // (one that does is a file like any other).
    const bool link = archive_entry_hardlink(entry) != nullptr;
    const bool bare_link = link && (!archive_entry_size_is_set(entry) || archive_entry_size(entry) == 0);
    // A member libarchive failed is named whatever it was: it may have been a file.
    if (r == ARCHIVE_OK && archive_entry_filetype(entry) != AE_IFREG && !link) continue;
    member.Path = MemberPathOf(entry);
    if (r != ARCHIVE_OK) {
      error_ = ArchiveError();
      return Step::Unreadable;
    }
    failed_in_place_ = 0;
    if (member.Path.empty()) {
      error_ = "a file whose name cannot be read";
      return Step::Unreadable;
    }
    if (archive_entry_is_data_encrypted(entry) || archive_entry_is_metadata_encrypted(entry)) {
      error_ = "encrypted";
      return Step::Unreadable;
    }
    if (bare_link) {
      member.Link = LinkPathOf(entry);
      size_known_ = true;
      break;
    }
    if (archive_entry_size_is_set(entry)) {
      if (archive_entry_size(entry) < 0) {
        error_ = "its size is negative (" + std::to_string(archive_entry_size(entry)) + ")";
        return Step::Unreadable;
      }
      member.Size = static_cast<std::uint64_t>(archive_entry_size(entry));
      size_known_ = true;
    }
    break;
  }
  size_ = member.Size;
  member.SizeKnown = size_known_;
  member.ModTime = archive_entry_mtime_is_set(entry) ? archive_entry_mtime(entry) : 0;
  return Step::Member;
}

// The next header into `entry` and `result`: true for one to look at (whole, or failed by
// libarchive), false at the end (result ARCHIVE_EOF) or when the volume can be read no
// further (Error() says why).
bool VolumeReader::ReadHeader(struct archive_entry*& entry, int& result) {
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

// The buffer for members' data, made when a member is first read: a listing reads none.
void VolumeReader::NeedBuffer() {
  if (buffer_.empty()) buffer_.resize(kBufferSize);
}

bool VolumeReader::ReadSome(std::string& out, std::size_t max) {
  NeedBuffer();
  out.clear();
  while (out.size() < max) {
    const std::size_t want = std::min(buffer_.size(), max - out.size());
    const ssize_t k =
        archive_ ? archive_read_data(archive_, buffer_.data(), want) : ::read(fd_, buffer_.data(), want);
    if (k < 0) {
      error_ = archive_ ? ArchiveError() : std::strerror(errno);
      return false;
    }
    if (k == 0) break;
    data_read_ += static_cast<std::uint64_t>(k);
    out.append(buffer_.data(), static_cast<std::size_t>(k));
  }
  return true;
}

std::optional<std::string> VolumeReader::InnerCaption() {
  NeedBuffer();
  struct ::archive* inner = NewReader();
  int opened = ARCHIVE_FATAL;
  OuterData outer{archive_, &buffer_, &data_read_};
  if (archive_)
    opened = archive_read_open(inner, &outer, nullptr, ReadOuter, nullptr);
  else
    opened = archive_read_open_filename(inner, current_.c_str(), 64 * 1024);
  std::optional<std::string> caption;
  if (opened == ARCHIVE_OK) caption = CaptionIn(inner);
  archive_read_free(inner);
  return caption;
}

bool VolumeReader::CopyTo(int fd, std::uint64_t& copied) {
  NeedBuffer();
  copied = 0;
  while (true) {
    const ssize_t k = archive_ ? archive_read_data(archive_, buffer_.data(), buffer_.size())
                               : ::read(fd_, buffer_.data(), buffer_.size());
    if (k < 0) {
      error_ = archive_ ? ArchiveError() : std::strerror(errno);
      return false;
    }
    if (k == 0) return true;
    if (!WriteFully(fd, std::string_view(buffer_.data(), static_cast<std::size_t>(k)), -1)) {
      error_ = std::strerror(errno);
      return false;
    }
    // The disk starts writing what is copied while the rest is read, so that the sync at the
    // end finds little left to write (a pipe or a terminal ignores it).
    ::sync_file_range(fd, static_cast<off_t>(copied), k, SYNC_FILE_RANGE_WRITE);
    copied += static_cast<std::uint64_t>(k);
    data_read_ += static_cast<std::uint64_t>(k);
  }
}

bool VolumeReader::Finish(bool whole) {
  const bool read = !whole || ReadToEnd();
  if (!archive_) {
    if (fd_ >= 0) ::close(fd_), fd_ = -1;
    return read;
  }
  if (!read) return false;
  if (!whole && archive_read_data_skip(archive_) < ARCHIVE_WARN) {
    error_ = ArchiveError();
    return false;
  }
  return true;
}

// The rest of the member's data read and thrown away; false when it cannot be, or when it
// holds other than the bytes its size says.
bool VolumeReader::ReadToEnd() {
  NeedBuffer();
  while (true) {
    const ssize_t k = archive_ ? archive_read_data(archive_, buffer_.data(), buffer_.size())
                               : ::read(fd_, buffer_.data(), buffer_.size());
    if (k < 0) {
      error_ = archive_ ? ArchiveError() : std::strerror(errno);
      return false;
    }
    if (k == 0) break;
    data_read_ += static_cast<std::uint64_t>(k);
  }
  if (size_known_ && data_read_ != size_) {
    error_ = "holds " + std::to_string(data_read_) + " bytes, not the " + std::to_string(size_) +
             " its header says";
    return false;
  }
  return true;
}

std::uint64_t VolumeReader::BytesRead() const {
  if (!archive_) return folder_bytes_;
  const la_int64_t n = archive_filter_bytes(archive_, -1);
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

}  // namespace tardex::archive
