/*
 * Keeps restored files on disk between downloads and, when a cap is set, deletes those sent
 * longest ago until the folders fit. A sender holds a shared flock on its file and stamps the
 * access time; the trim sorts by that time and unlinks only under an exclusive flock, so the two
 * agree through the file itself and need no other shared state. Control enters at
 * KeepRestoreFoldersInSize, which wants a stamp taken before the restore, then gathers the
 * folders, walks them and removes files one by one. Faults are collected as text and logged, never
 * returned to the caller.
 */
#include "door/download/restore_cache.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "door/core/spine/error_log.hpp"
#include "door/core/records/errors.hpp"
#include "door/download/protocol.hpp"
#include "door/download/restore_settings.hpp"

namespace tardex {

namespace {

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor still names the file at `path`: no trim removed it and no restore put another
// one there since it was opened.
bool StillAt(int fd, const std::string& path, bool follow_links) {
  struct stat open_file {};
  struct stat at_path {};
  if (::fstat(fd, &open_file) != 0) return false;
  // The follow_links flag has to match how the descriptor was opened: stat for an open that
  // follows links, lstat for one made with O_NOFOLLOW.
  const int found = follow_links ? ::stat(path.c_str(), &at_path) : ::lstat(path.c_str(), &at_path);
  return found == 0 && SameInode(open_file, at_path);
}

int LockedFile(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging should the path name a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  // Only a trim takes the exclusive lock, and only while it removes the file: the wait is short.
  int locked;
  do locked = ::flock(fd, LOCK_SH);
  while (locked != 0 && errno == EINTR);
  // The lock can be granted on a file that was unlinked during the wait, so the path is compared
  // only after the lock is held.
  if (locked == 0 && StillAt(fd, path, true)) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

SendingHold::SendingHold(const std::string& path) {
  // A trim that took the file while this node waited for its lock leaves a copy the path no
  // longer names: once more finds the new file, or none.
  for (int attempt = 0; attempt < 2 && fd_ < 0; ++attempt) fd_ = LockedFile(path);
  if (fd_ < 0) return;
  // Only the access time moves, since it is the trim's sort key. The modification time is left out
  // because NewFileSince compares it.
  const timespec sent_now[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
  ::futimens(fd_, sent_now);
}

SendingHold::~SendingHold() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1, so its destructor cannot close the descriptor and drop the lock that
// has moved here.
SendingHold::SendingHold(SendingHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SendingHold& SendingHold::operator=(SendingHold&& other) noexcept {
  if (this != &other) {
    // The hold already here is released before the new one is taken. Without the self-check above,
    // assigning an object to itself would close its own lock.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  // A folder or device at the path counts as absent, just like a failed stat.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return FileStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool NewFileSince(const FileStamp& before, const std::string& path) {
  const FileStamp now = StampOf(path);
  if (!now.Present) return false;
  return !before.Present || now.Device != before.Device || now.Inode != before.Inode ||
         now.Bytes != before.Bytes || now.Modified.tv_sec != before.Modified.tv_sec ||
         now.Modified.tv_nsec != before.Modified.tv_nsec;
}

namespace {

struct StoredFile {
  std::string Path;
  std::int64_t Bytes = 0;
  timespec Sent{};
};

// Oldest access time first, down to the nanosecond; the path breaks ties, so the order does not
// depend on how readdir lists the files.
bool SentEarlier(const StoredFile& a, const StoredFile& b) {
  if (a.Sent.tv_sec != b.Sent.tv_sec) return a.Sent.tv_sec < b.Sent.tv_sec;
  if (a.Sent.tv_nsec != b.Sent.tv_nsec) return a.Sent.tv_nsec < b.Sent.tv_nsec;
  return a.Path < b.Path;
}

bool IsNodeFolder(const std::string& name) {
  // Digits must follow the word: node12 passes, while node and node1a do not.
  if (name.size() <= 4 || name.compare(0, 4, "node") != 0) return false;
  return std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What one walk of the folders found, each file and folder once however many areas share it.
struct FolderWalk {
  std::vector<StoredFile> Files;
  // Device and inode identify a file whatever path led to it, so a hard link or a folder shared by
  // two areas is not counted twice.
  std::set<std::pair<dev_t, ino_t>> Seen;
  std::vector<std::string> Faults;

  bool FirstSight(const struct stat& st) { return Seen.insert({st.st_dev, st.st_ino}).second; }

  void Walk(const std::string& folder, bool with_node_folders) {
    struct stat folder_st {};
    if (::stat(folder.c_str(), &folder_st) != 0) {
      // A folder that does not exist is simply empty; any other error is reported and the walk
      // goes on with the next folder.
      if (errno != ENOENT) Faults.push_back(folder + ": " + std::strerror(errno));
      return;
    }
    if (!S_ISDIR(folder_st.st_mode) || !FirstSight(folder_st)) return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
      Faults.push_back(folder + ": " + std::strerror(errno));
      return;
    }
    std::vector<std::string> node_folders;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      // The tape utility's half-written files are its own to finish or clear.
      if (name == "." || name == ".." || name.rfind(".tardex-", 0) == 0) continue;
      const std::string path = (folder == "/" ? "" : folder) + "/" + name;
      struct stat st {};
      // Links are not followed, so they match neither branch below. An entry that vanished since
      // readdir is skipped.
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISREG(st.st_mode)) {
        if (FirstSight(st)) Files.push_back({path, st.st_size, st.st_atim});
      } else if (S_ISDIR(st.st_mode) && with_node_folders && IsNodeFolder(name)) {
        node_folders.push_back(path);
      }
    }
    ::closedir(dir);
    // Node folders are walked after the parent is closed, and with false, so the descent ends one
    // level down.
    for (const std::string& node_folder : node_folders) Walk(node_folder, false);
  }
};

// Removed and Gone both free the file's bytes in the running total; Passed and Failed leave them
// counted.
enum class Removal { Removed, Gone, Passed, Failed };

// Removed only under an exclusive lock, so never while a node holds it for sending, and only the
// file that was listed.
Removal RemoveUnlessSending(const StoredFile& file, std::string& fault) {
  const int fd = ::open(file.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return Removal::Gone;  // another node's trim was first
    fault = file.Path + ": " + std::strerror(errno);
    return Removal::Failed;
  }
  Removal result = Removal::Passed;
  // LOCK_NB makes a file being sent an immediate pass instead of a wait for the end of its
  // transfer.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillAt(fd, file.Path, false)) {
    if (::unlink(file.Path.c_str()) == 0) {
      result = Removal::Removed;
    } else {
      fault = "cannot remove " + file.Path + ": " + std::strerror(errno);
      result = Removal::Failed;
    }
  }
  ::close(fd);
  return result;
}

}  // namespace

TrimOutcome TrimRestoreFolders(const std::vector<std::string>& folders, std::int64_t cap) {
  FolderWalk walk;
  for (const std::string& folder : folders) walk.Walk(folder, true);
  TrimOutcome outcome;
  outcome.Faults = std::move(walk.Faults);
  for (const StoredFile& file : walk.Files) outcome.BytesBefore += file.Bytes;
  outcome.BytesAfter = outcome.BytesBefore;
  std::sort(walk.Files.begin(), walk.Files.end(), SentEarlier);
  for (const StoredFile& file : walk.Files) {
    // Checked before each removal, so the trim stops as soon as the total fits. With files of 400,
    // 300 and 500 bytes, oldest first, and a cap of 800, removing the first brings 1200 to 800 and
    // the other two stay.
    if (outcome.BytesAfter <= cap) break;
    std::string fault;
    switch (RemoveUnlessSending(file, fault)) {
      case Removal::Removed:
        outcome.Removed.push_back(file.Path);
        [[fallthrough]];
      case Removal::Gone:
        outcome.BytesAfter -= file.Bytes;
        break;
      case Removal::Passed:
        break;
      case Removal::Failed:
        outcome.Faults.push_back(std::move(fault));
        break;
    }
  }
  return outcome;
}

std::vector<std::string> RestoreFolders(const CallerValues& values) {
  CallerValues no_node = values;
  // With node 0 RestoredFolder adds no node suffix, which gives the parent folders; the walk finds
  // the node folders beneath them itself.
  no_node.Run.Node = 0;
  std::vector<std::string> folders;
  for (int k = 1; k <= kAreaCount; ++k) {
    TapeEntry area;
    area.RestorePath = values.Settings.Areas[k].RestorePath;
    folders.push_back(RestoredFolder(no_node, area));
  }
  return folders;
}

namespace {

// Compared by inode, so another spelling of the path or a link to the folder still matches. A
// folder that cannot be read matches nothing.
bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && SameInode(sa, sb);
}

// A restore path that is one of the door's own folders holds the sysop's files, not restored
// ones: the cap never takes them.
std::vector<std::string> FoldersToTrim(const Session& s, std::vector<std::string>& faults) {
  const DoorSettings& settings = s.Values.Settings;
  std::vector<std::string> folders;
  for (const std::string& folder : RestoreFolders(s.Values)) {
    const bool door_folder = SameFolder(folder, settings.HomeDir) || SameFolder(folder, settings.TapeDir) ||
                             SameFolder(folder, settings.ProtocolDir);
    if (door_folder)
      faults.push_back("the restore folder " + folder + " is one of the door's own folders: left as it is");
    else
      folders.push_back(folder);
  }
  return folders;
}

}  // namespace

void TakeRestoreSettings(Session& s) {
  std::vector<std::string> faults;
  s.Values.Run.Restore = ReadRestoreSettings(s.Values.Settings.HomeDir, faults);
  for (const std::string& fault : faults) AppendErrorLog(s, RunError{kFileAccessError, fault, 0, true});
}

void KeepRestoreFoldersInSize(Session& s, const std::string& restored, const FileStamp& before) {
  // A file served from the folder unchanged adds no bytes, so no walk is made for it.
  if (!NewFileSince(before, restored)) return;
  const RestoreSettings& settings = s.Values.Run.Restore;
  if (!settings.Cap) return;
  // Taken before the trim and held to the end of this function. flock belongs to each separate
  // open, so this lock turns away the trim's exclusive one even within the same process.
  const SendingHold about_to_send(restored);
  std::vector<std::string> faults;
  const std::vector<std::string> folders = FoldersToTrim(s, faults);
  TrimOutcome outcome = TrimRestoreFolders(folders, *settings.Cap);
  faults.insert(faults.end(), outcome.Faults.begin(), outcome.Faults.end());
  if (faults.empty()) return;
  // One log line for the whole trim: three faults give the first in full, then "(and 2 more)".
  std::string note =
      "Keeping the restore folders to " + std::to_string(*settings.Cap) + " bytes: " + faults[0];
  if (faults.size() > 1) note += " (and " + std::to_string(faults.size() - 1) + " more)";
  AppendErrorLog(s, RunError{kFileAccessError, note, 0, true});
}

}  // namespace tardex
