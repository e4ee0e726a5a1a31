#pragma once
// An exclusive lock on a folder, held while a program sets up a database in it: switching a new
// SQLite file to the write-ahead log needs the file to itself, which SQLite does not wait for as
// it waits for a write, so two programs setting up one file at once would each find the other in
// the way. The folder needs no file of its own for it, and every program that uses it can open it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tardex {

class FolderLock {
 public:
  // The folder of `file_path`; nothing is held when it cannot be opened (opening the file there
  // will say why).
  explicit FolderLock(const std::string& file_path) {
    const auto slash = file_path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file_path.substr(0, slash);
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace tardex
