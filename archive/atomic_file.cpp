#include "archive/atomic_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file_names.hpp"

namespace tardex::archive {

namespace {

// The scratch files in the making, for a Ctrl-C or a hang-up to take away before the program
// ends: a sysop who stops a rebuild, or a door that ends its TAPE, finds no half files left.
constexpr int kScratchSlots = 16;
constexpr std::size_t kScratchPath = 4096;
char scratch_paths[kScratchSlots][kScratchPath];
volatile std::sig_atomic_t scratch_used[kScratchSlots];

extern "C" void RemoveScratchFiles(int signal_number) {
  for (int i = 0; i < kScratchSlots; ++i)
    if (scratch_used[i]) ::unlink(scratch_paths[i]);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void WatchSignals() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    ::sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // what the caller of the program ignores stays ignored
    struct sigaction now {};
    now.sa_handler = RemoveScratchFiles;
    sigemptyset(&now.sa_mask);
    ::sigaction(s, &now, nullptr);
  }
}

int Remember(const std::string& path) {
  WatchSignals();
  if (path.size() >= kScratchPath) return -1;
  for (int i = 0; i < kScratchSlots; ++i) {
    if (scratch_used[i]) continue;
    std::memcpy(scratch_paths[i], path.c_str(), path.size() + 1);
    scratch_used[i] = 1;
    return i;
  }
  return -1;
}

void Forget(int slot) {
  if (slot >= 0) scratch_used[slot] = 0;
}

}  // namespace

AtomicFile::~AtomicFile() {
  if (file_) {
    std::fclose(file_);
    ::unlink(scratch_.c_str());
  }
  Forget(slot_);
}

bool AtomicFile::Open(const std::string& path, std::string& fault) {
  path_ = LinkTarget(path);
  std::string name = FolderOf(path_) + "/.tardex-XXXXXX";
  std::vector<char> tmpl(name.begin(), name.end());
  tmpl.push_back('\0');
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    fault = path + ": " + std::strerror(errno);
    return false;
  }
  scratch_ = tmpl.data();
  slot_ = Remember(scratch_);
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

// Everything written reaches the scratch file, with the owner, group and mode of the file it
// replaces (the board's programs may run as other users sharing a group), or the mode a new file
// gets. An owner that cannot be given stays the builder's.
bool AtomicFile::WriteOut(int& saved) {
  const int fd = ::fileno(file_);
  struct stat old {};
  mode_t mode = 0;
  if (::stat(path_.c_str(), &old) == 0) {
    [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const bool ok = !failed_ && std::fflush(file_) == 0 && ::fchmod(fd, mode) == 0;
  saved = ok ? 0 : errno;
  return ok;
}

bool AtomicFile::Finish(bool ok, int saved, std::string& fault) {
  if (ok && !synced_ && ::fsync(::fileno(file_)) != 0) ok = false, saved = errno;
  if (std::fclose(file_) != 0 && ok) ok = false, saved = errno;
  file_ = nullptr;
  if (ok && ::rename(scratch_.c_str(), path_.c_str()) != 0) ok = false, saved = errno;
  Forget(slot_);
  slot_ = -1;
  if (!ok) {
    ::unlink(scratch_.c_str());
    fault = path_ + ": " + std::strerror(saved ? saved : EIO);
  }
  return ok;
}

bool AtomicFile::Commit(std::string& fault) {
  int saved = 0;
  const bool ok = WriteOut(saved);
  return Finish(ok, saved, fault);
}

bool AtomicFile::CommitTogether(const std::vector<AtomicFile*>& files, std::string& fault) {
  std::vector<int> saved(files.size(), 0);
  std::vector<char> ok(files.size(), 0);
  for (std::size_t i = 0; i < files.size(); ++i) ok[i] = files[i]->WriteOut(saved[i]);
  {
    std::vector<std::jthread> syncs;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!ok[i]) continue;
      AtomicFile* f = files[i];
      auto sync = [f, &ok, &saved, i] {
        if (::fsync(::fileno(f->file_)) == 0)
          f->synced_ = true;
        else
          ok[i] = 0, saved[i] = errno;
      };
      try {
        syncs.emplace_back(sync);
      } catch (const std::system_error&) {  // no thread to be had: this one syncs here
        sync();
      }
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!files[i]->Finish(ok[i], saved[i], fault)) return false;
  return true;
}

}  // namespace tardex::archive
