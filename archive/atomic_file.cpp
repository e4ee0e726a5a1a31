#include "archive/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file_names.hpp"
#include "platform/switch_journal.hpp"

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

const char* scratch_kind = "";

std::string ScratchPrefix() {
  return *scratch_kind ? std::string(".tardex-") + scratch_kind + "-" : std::string(".tardex-");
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

// Whether a switch that failed got as far as its journal (its new files must then stay).
bool JournalLeft(const std::string& first) {
  struct stat st {};
  return ::stat((FolderOf(first) + "/.tardex-journal").c_str(), &st) == 0;
}

}  // namespace

AtomicFile::~AtomicFile() {
  if (file_) {
    std::fclose(file_);
    ::unlink(scratch_.c_str());
  }
  Forget(slot_);
}

void AtomicFile::NameScratchFiles(const char* kind) { scratch_kind = kind; }

void AtomicFile::RemoveLeftScratch(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = ScratchPrefix();
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Held: a live run writes it. Free: its run is gone.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

bool AtomicFile::Open(const std::string& path, std::string& fault) {
  path_ = LinkTarget(path);
  const std::string name = FolderOf(path_) + "/" + ScratchPrefix() + "XXXXXX";
  int fd = -1;
  while (true) {
    std::vector<char> tmpl(name.begin(), name.end());
    tmpl.push_back('\0');
    fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
      fault = path + ": " + std::strerror(errno);
      return false;
    }
    scratch_ = tmpl.data();
    // Between the making and the lock another run may have found it free and removed it: then
    // it is made anew.
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::stat(scratch_.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev)
      break;
    ::close(fd);
  }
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
  std::vector<Switch> renames;
  bool all = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    AtomicFile* f = files[i];
    if (!ok[i] && all) fault = f->path_ + ": " + std::strerror(saved[i] ? saved[i] : EIO), all = false;
    renames.push_back({f->scratch_, f->path_});
  }
  // From the journal on, the scratch files are the new files of the switch: a signal now leaves
  // them for whoever finishes it. They stay open, and so held, until renamed: another run
  // clearing what killed runs left never takes one.
  for (AtomicFile* f : files) Forget(f->slot_), f->slot_ = -1;
  const bool switched = all && SwitchTogether(renames, fault);
  if (!switched && !JournalLeft(files.front()->path_))
    for (AtomicFile* f : files) ::unlink(f->scratch_.c_str());
  for (AtomicFile* f : files) {
    std::fclose(f->file_);  // flushed and synced before: nothing is left for the close to write
    f->file_ = nullptr;
  }
  return switched;
}

}  // namespace tardex::archive
