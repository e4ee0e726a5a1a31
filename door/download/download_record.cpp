#include "door/download/download_record.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/error_log.hpp"
#include "formats/user_record.hpp"
#include "platform/file_names.hpp"
#include "platform/write_fully.hpp"

namespace tardex {

namespace {

DownloadRecord RecordOf(Session& s, const TapeEntry& entry, const TransferPlan& plan, DownloadOutcome outcome,
                        const DownloadRow& row) {
  DownloadRecord record;
  record.Caller = s.Values.Run.CallerName;
  record.UserNumber = std::max(0LL, s.Values.Counts.UserNumber);
  record.Node = s.Values.Run.Node;
  record.File = entry.FileName;
  record.Area = entry.CatalogueNumber;
  record.Bytes = plan.SizeBytes;
  record.Protocol = plan.Protocol ? std::string(plan.Protocol->ShownName) : "";
  record.Started = row.Started;
  record.Ended = s.Devices.Clock.WallTime();
  record.Result = outcome;
  record.Batch = row.Batch;
  return record;
}

std::string NoLedger(const Session& s) {
  return s.Devices.LedgerFault.empty() ? "" : "Not in the ledger: " + s.Devices.LedgerFault;
}

}  // namespace

std::string BeginDownload(Session& s, const TapeEntry& entry, const TransferPlan& plan, DownloadRow& row) {
  row = DownloadRow{s.Devices.Clock.WallTime(), 0, row.Batch};
  if (!s.Devices.Ledger) return "";  // the end says so, once
  try {
    row.Row = s.Devices.Ledger->Begin(RecordOf(s, entry, plan, DownloadOutcome::Interrupted, row));
    if (row.Batch == kStartsBatch) row.Batch = row.Row;
  } catch (const RunError& error) {
    return "Not in the ledger from its start: " + error.Detail;
  }
  return "";
}

std::string RecordDownload(Session& s, const TapeEntry& entry, const TransferPlan& plan,
                           DownloadOutcome outcome, const DownloadRow& row) {
  if (!s.Devices.Ledger) return NoLedger(s);
  const DownloadRecord record = RecordOf(s, entry, plan, outcome, row);
  try {
    if (row.Row > 0)
      s.Devices.Ledger->Finish(row.Row, record);
    else
      s.Devices.Ledger->Record(record);
  } catch (const RunError& error) {
    return "Not in the ledger: " + error.Detail;
  }
  return "";
}

namespace {

// Closes the user file on every way out, releasing the record's lock with it.
class UserFile {
 public:
  explicit UserFile(int fd) : fd_(fd) {}
  ~UserFile() { ::close(fd_); }
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Other nodes of the board update the same file: the record stays locked from the read to the
// write, so that no node adds its downloads to a copy another node is about to overwrite.
bool LockRecord(int fd, off_t start) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = static_cast<off_t>(kUserRecordSize);
  while (::fcntl(fd, F_SETLKW, &lock) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool ReadRecord(int fd, off_t start, UserRecordBytes& record) {
  std::size_t got = 0;
  while (got < record.size()) {
    const ssize_t n = ::pread(fd, record.data() + got, record.size() - got, start + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = 0;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteRecord(int fd, off_t start, const UserRecordBytes& record) {
  return WriteFullyAt(fd, start, {reinterpret_cast<const char*>(record.data()), record.size()});
}

// What the record is owed: the run's count now, less what earlier writes gave it.
std::int64_t Owed(std::int64_t now, std::int64_t written) {
  std::int64_t owed = 0;
  if (__builtin_sub_overflow(now, written, &owed)) return written < 0 ? INT64_MAX : INT64_MIN;
  return owed;
}

// The record could not be reached (a read-only or full disk, an I/O error) after the file had
// reached the caller: the session goes on and the downloads stay owed for the next write. The
// sysop learns of it in tardex.err and from the returned note.
std::string RecordFailure(Session& s, const std::string& what, const std::string& path, int err) {
  RunError error = FileError(path, err);
  error.Detail = what + " " + path + ": " + std::strerror(err);
  const bool logged = AppendErrorLog(s, error);
  return "The downloads could not be added: " + error.Detail + ". They go with the next write" +
         (logged ? "." : " (tardex.err could not be written).");
}

}  // namespace

std::string UpdateUserRecord(Session& s) {
  // No user file (test.txt says NONE): the ledger is the only record of the downloads.
  if (s.Values.Run.LocalStart || s.Values.Limits.UserFilePath.empty()) return "";
  DownloadTally& t = s.Tally;
  // What was sent since the last write that succeeded: the day's bytes from before the door are
  // on the record already (the board counted them), and are not given again.
  const std::int64_t files = Owed(t.SessionDownloads, t.WrittenDownloads);
  const std::int64_t bytes = Owed(t.SessionBytes, t.WrittenBytes);
  const std::string& path = s.Values.Limits.UserFilePath;
  const long long number = s.Values.Counts.UserNumber;
  // A record the board never wrote is not made up: the board would read a caller of its own
  // invention there. The downloads stay owed and go with the next write that finds the record.
  if (number < 1 || number > 32767) {
    return "User number " + s.Values.Caller[kUserNumber] + " names no record of " + path +
           ": the downloads were not added.";
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    return "User file " + path + " is missing: the downloads were not added.";
  }
  if (fd < 0) return RecordFailure(s, "cannot open", path, errno);
  UserFile file(fd);
  const std::string record_of = "record " + std::to_string(number) + " of";
  const off_t start = static_cast<off_t>(number - 1) * static_cast<off_t>(kUserRecordSize);
  if (!LockRecord(fd, start)) return RecordFailure(s, "cannot lock " + record_of, path, errno);
  UserRecordBytes record{};
  if (!ReadRecord(fd, start, record)) {
    if (errno != 0) return RecordFailure(s, "cannot read " + record_of, path, errno);
    return "User file " + path + " has no record " + std::to_string(number) +
           ": the downloads were not added.";
  }
  AddDownloads(record, files, bytes);
  if (!WriteRecord(fd, start, record)) return RecordFailure(s, "cannot write " + record_of, path, errno);
  t.WrittenDownloads = t.SessionDownloads;
  t.WrittenBytes = t.SessionBytes;
  return "";
}

}  // namespace tardex
