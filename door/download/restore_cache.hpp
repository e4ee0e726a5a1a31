#pragma once
// The restore folders as a store: a restored file stays where the tape utility put it, so that the
// next caller who asks for it is served without the tape, and where restore.cfg caps the
// folders' size the files sent longest ago make room. A file's access time is the moment a node
// last readied it for sending (its modification time stays the tape's); a node sending a file
// holds a shared lock on it, which the trim's exclusive one never gets past.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "door/core/records/session.hpp"

namespace tardex {

// A file this node is about to send, held from the restore to the end of its batch file: locked
// shared, and marked as sent now. Nothing is held when no file is at the path. A file of another
// owner keeps the access time it had (only the owner may set it), and is trimmed by that.
class SendingHold {
 public:
  SendingHold() = default;
  explicit SendingHold(const std::string& path);
  ~SendingHold();
  SendingHold(SendingHold&& other) noexcept;
  SendingHold& operator=(SendingHold&& other) noexcept;
  SendingHold(const SendingHold&) = delete;
  SendingHold& operator=(const SendingHold&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What stands at a path (a link followed), to tell whether a restore put a new file there.
struct FileStamp {
  bool Present = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  std::int64_t Bytes = 0;
  timespec Modified{};
};
FileStamp StampOf(const std::string& path);
// A file is at the path now that was not there at `before`: none was, or another one, or the
// same one written anew.
bool NewFileSince(const FileStamp& before, const std::string& path);

struct TrimOutcome {
  std::int64_t BytesBefore = 0;  // the plain files of the folders, each file once
  std::int64_t BytesAfter = 0;
  std::vector<std::string> Removed;  // oldest first
  std::vector<std::string> Faults;   // a folder that could not be read, a file that could not be removed
};

// While the plain files of `folders` and of their node folders (nodeN) come to more than `cap`
// bytes, removes the one sent longest ago that no node is sending. The tape utility's scratch
// files (.tardex-*), links and every other folder are left alone and not counted. A folder that
// is not there holds nothing.
TrimOutcome TrimRestoreFolders(const std::vector<std::string>& folders, std::int64_t cap);

// The four areas' restore folders, as RestoredFolder gives them to a caller on no node.
std::vector<std::string> RestoreFolders(const CallerValues& values);

// Start-up reads restore.cfg of the door's home folder (tardex.cfg line 11) once, into
// RunFacts.Restore; each fault is a line in tardex.err, and the caller's visit never ends for it.
void TakeRestoreSettings(Session& s);

// After a restore: when it put a new file at `restored` and restore.cfg sets a cap, the restore
// folders are brought down to it, the file just restored passed over. What went wrong is one
// line in tardex.err; the caller's download goes on whatever the trim found.
void KeepRestoreFoldersInSize(Session& s, const std::string& restored, const FileStamp& before);

}  // namespace tardex
