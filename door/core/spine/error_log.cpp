#include "door/core/spine/error_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "door/core/spine/colours.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/core/records/door_name.hpp"
#include "platform/clock.hpp"
#include "platform/file_names.hpp"
#include "platform/write_fully.hpp"

namespace tardex {

namespace {

// What failed, as one line of the log: names from the sysop's files may hold any byte, but not a
// line end of their own.
std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return line;
}

std::string WhatFailed(const RunError& error) {
  const std::string message = ErrorMessage(error.Code);
  if (message.empty()) return error.Detail;
  return error.Detail.empty() ? message : message + ": " + error.Detail;
}

}  // namespace

std::string ErrorLogLine(const RunError& error, const std::string& date, const std::string& time,
                         bool with_detail, int node) {
  std::string line = std::string(kDoorLabel) + " ERROR " + std::to_string(error.Code) + " at line " +
                     std::to_string(error.Location) + " on " + date + " at " + time;
  // Nodes of one board share the log: each line says whose it is.
  if (node > 0) line += ", node " + std::to_string(node);
  if (with_detail) {
    const std::string what = WhatFailed(error);
    if (!what.empty()) line += " " + OneLine(what);
  }
  return line + "\r\n";
}

bool AppendErrorLog(Session& s, const RunError& error) {
  const ClockReading now = s.Devices.Clock.WallTime();
  const bool after_start_up = s.State.StartUp.Trap == ErrorTrap::Leave;
  const std::string line =
      ErrorLogLine(error, DateText(now), TimeOfDayText(now), after_start_up || error.Logged, s.Values.Run.Node);
  const std::string path = ResolvePath(s.State.CurrentDir, "tardex.err");
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A file on disk takes its bytes without making anyone wait; a short write goes on.
  bool ok = WriteFully(fd, line, 0);
  const int saved = errno;
  if (::close(fd) != 0) return false;
  errno = saved;
  return ok;
}

void ShowFailureToSysop(LocalConsole& console, const RunError& error, bool logged, int log_errno) {
  console.Write(ColourCode(TextColour::BrightRed) + std::string(kDoorLabel) + " ERROR " +
                std::to_string(error.Code) + ": ");
  console.WriteOutside(WhatFailed(error) + "\r\n");
  if (!logged)
    console.Write(std::string("(tardex.err could not be written: ") + std::strerror(log_errno) + ")\r\n");
}

}  // namespace tardex
