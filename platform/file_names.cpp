#include "platform/file_names.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/letter_case.hpp"
#include "platform/write_fully.hpp"

namespace tardex {

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void Join(std::string& folder, std::string_view name) {
  if (folder != "/") folder += '/';
  folder += name;
}

// Joins `name` onto `folder` as the folder's entry spells it ignoring case, or as it is given when
// there is none. The exact spelling wins; among other spellings the first in name order does, so
// that the same file is found however the file system happens to list its folder. The path is
// tried where it is built, so that only a name spelled otherwise costs more than one look.
void JoinAsSpelled(std::string& folder, std::string_view name) {
  const std::size_t end = folder.size();
  Join(folder, name);
  if (name == "." || name == ".." || Exists(folder)) return;
  folder.resize(end);
  DIR* d = ::opendir(folder.c_str());
  std::string found;
  if (d) {
    while (const dirent* e = ::readdir(d)) {
      const std::string_view entry = e->d_name;
      if (EqualIgnoringCase(entry, name) && (found.empty() || entry < found)) found = entry;
    }
    ::closedir(d);
  }
  Join(folder, found.empty() ? name : std::string_view(found));
}

// When the new file cannot take the old one's owner and group (they are another user's), the
// old file is rewritten where it stands: it keeps them, and its mode, at the price of a moment
// in which a reader could find it half written. The room is taken first, so that a full disk
// leaves the old file whole, and it is cut to the new length only once the new bytes are in.
bool RewriteInPlace(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const off_t size = static_cast<off_t>(content.size());
  int room = size > 0 ? ::posix_fallocate(fd, 0, size) : 0;
  if (room != 0) errno = room;
  bool ok = room == 0 && WriteFully(fd, content, 0) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  errno = saved;
  return ok;
}

// Calls `take` with each of the path's names between its slashes, the empty ones left out;
// returns how many there were.
template <class Take>
std::size_t EachName(std::string_view path, Take take) {
  std::size_t count = 0, i = 0;
  while (i <= path.size()) {
    std::size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > i) {
      take(path.substr(i, slash - i));
      ++count;
    }
    i = slash + 1;
  }
  return count;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LinkTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    const std::string to(target.data(), static_cast<std::size_t>(n));
    path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
  }
  return path;
}

std::string ResolvePath(const std::string& dir, const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  const bool absolute = !p.empty() && p[0] == '/';
  const std::string_view start = absolute ? std::string_view("/") : dir.empty() ? std::string_view(".") : dir;
  const std::string_view names = std::string_view(p).substr(absolute ? 1 : 0);
  std::string result;
  result.reserve(start.size() + names.size() + 1);
  result = start;
  // Most names a board gives are spelled as its files are: when the whole path is there as
  // written, every folder on the way is too, and none needs a look of its own.
  if (EachName(names, [&](std::string_view name) { Join(result, name); }) > 1) {
    if (Exists(result)) return result;
  }
  result.resize(start.size());
  EachName(names, [&](std::string_view name) { JoinAsSpelled(result, name); });
  return result;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content) {
  const std::string target = LinkTarget(path);
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  std::string tmpl = FolderOf(target) + "/.tardex-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  bool ok = WriteFully(fd, content, 0) && ::fsync(fd) == 0;
  int saved = errno;
  if (ok && replacing) {
    // The board's programs may run as other users sharing a group: the new file must be readable
    // by whoever could read the old one.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      ::close(fd);
      ::unlink(name.data());
      return RewriteInPlace(target, content);
    }
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  } else if (ok) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ::fchmod(fd, 0666 & ~mask) == 0;
  }
  if (!ok) saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok) {
    if (::rename(name.data(), target.c_str()) == 0) return true;
    saved = errno;
  }
  ::unlink(name.data());
  errno = saved;
  return false;
}

}  // namespace tardex
