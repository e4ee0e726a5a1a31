/*
 * Turns error codes into short messages and a failed open's errno into a RunError. The path and
 * the system's reason go into Detail, apart from the message.
 */
#include "door/core/records/errors.hpp"

#include <cerrno>
#include <cstring>

namespace tardex {

std::string ErrorMessage(int code) {
  switch (code) {
    case kTypeMismatch:
      return "Type mismatch";
    case kPrinterNotOnline:
      return "PRINTER NOT ONLINE";
    case kFileNotFound:
      return "File not found";
    case kCommPortError:
      return "Comm Port I/O Error";
    case kDiskFull:
      return "Disk full";
    case kBadFileName:
      return "Bad file name specified";
    case kPermissionDenied:
      return "Permission denied";
    case kFileAccessError:
      return "Path/File access error";
    default:
      // kInternalError and kInputPastEnd end here too, so callers must expect an empty text.
      return "";
  }
}

RunError FileError(const std::string& path, int err) {
  // Stays for ENOENT and for every errno not listed below.
  int code = kFileNotFound;
  if (err == EACCES || err == EPERM || err == EROFS)
    code = kPermissionDenied;
  else if (err == ENAMETOOLONG || err == EINVAL || err == ENOTDIR || err == EISDIR)
    code = kBadFileName;
  else if (err == EIO)
    code = kCommPortError;
  else if (err == ENOSPC || err == EDQUOT)
    code = kDiskFull;
  return RunError{code, path + ": " + std::strerror(err)};
}

}  // namespace tardex
