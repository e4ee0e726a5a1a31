#include "archive/atomic_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tardex::archive {

AtomicFile::~AtomicFile() {
  if (file_) {
    std::fclose(file_);
    ::unlink(scratch_.c_str());
  }
}

bool AtomicFile::Open(const std::string& path, std::string& fault) {
  path_ = path;
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = folder + "/.tardex-XXXXXX";
  std::vector<char> tmpl(name.begin(), name.end());
  tmpl.push_back('\0');
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    fault = path + ": " + std::strerror(errno);
    return false;
  }
  scratch_ = tmpl.data();
  file_ = ::fdopen(fd, "w");
  if (!file_) {
    fault = path + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(scratch_.c_str());
    return false;
  }
  return true;
}

void AtomicFile::Write(std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

int AtomicFile::Descriptor() const { return ::fileno(file_); }

bool AtomicFile::Commit(std::string& fault) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = !failed_ && std::fflush(file_) == 0 && ::fchmod(::fileno(file_), 0666 & ~mask) == 0 &&
            ::fsync(::fileno(file_)) == 0;
  int saved = errno;
  if (std::fclose(file_) != 0 && ok) ok = false, saved = errno;
  file_ = nullptr;
  if (ok && ::rename(scratch_.c_str(), path_.c_str()) != 0) ok = false, saved = errno;
  if (!ok) {
    ::unlink(scratch_.c_str());
    fault = path_ + ": " + std::strerror(saved ? saved : EIO);
  }
  return ok;
}

}  // namespace tardex::archive
