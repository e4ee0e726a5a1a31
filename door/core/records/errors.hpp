#pragma once
// The two ways a session stops early: the door leaves (SessionEnd, caught in RunDoor), or an
// operation fails (RunError, caught by the error trap in force).
#include <string>

namespace tardex {

// Thrown by FinishSession once the files and the line are closed; RunDoor catches it and the door exits 0.
struct SessionEnd {};

// Error numbers the door's handler knows by name.
enum ErrorCode : int {
  kTypeMismatch = 13,
  kPrinterNotOnline = 24,
  kInternalError = 51,
  kFileNotFound = 53,
  kCommPortError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kPermissionDenied = 70,
  kFileAccessError = 75,
};

struct RunError {
  int Code;
  std::string Detail;  // what failed, for the sysop's console
  int Location = 0;    // the start-up step that failed, 0 where none applies
  // What failed goes into tardex.err at start-up too: it names a file and a line the sysop must
  // mend.
  bool Logged = false;
};

// The message the handler shows for a code; empty for codes without one.
std::string ErrorMessage(int code);

// The error for a failed open of `path`, chosen from errno.
RunError FileError(const std::string& path, int err);

}  // namespace tardex
