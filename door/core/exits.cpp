/*
 * Ends a session. The quiet exit, the ordinary goodbye and the error report write their last text
 * while the line is still open, then hand over to FinishSession. That closes the line and throws
 * SessionEnd, so control never returns to the code that asked for the exit. An error is also
 * appended to tardex.err on the way out.
 */
#include "door/core/exits.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "door/core/errors.hpp"
#include "door/core/session.hpp"
#include "door/core/start_up.hpp"
#include "door/core/terminal.hpp"
#include "door/screens/colours.hpp"
#include "formats/number_text.hpp"
#include "platform/file_names.hpp"

namespace tardex {

namespace {

// One line of tardex.err, appended; false when the log cannot be written.
bool AppendErrorLog(Session& s, const RunError& error) {
  const std::string line = std::string(kDoorLabel) + " ERROR " + std::to_string(error.code) + " at line " +
                           std::to_string(error.location) + " on " + s.clock.Date() + " at " +
                           s.clock.TimeOfDay() + "\r\n";
  const std::string path = ResolvePath(s.currentDir, "tardex.err");
  // O_APPEND puts each write at the file's current end, so earlier entries stay.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // The close stands first in the test so that the descriptor is released even after a short or
  // failed write.
  return ::close(fd) == 0 && ok;
}

}  // namespace

void FinishSession(Session& s) {
  // Once reset, the line is not closed again if this runs a second time; SessionEnd is thrown
  // either way.
  if (s.line) {
    s.line->Close();
    s.line.reset();
  }
  throw SessionEnd{};
}

void QuietExit(Session& s) {
  s.state.Ending = true;
  ClearScreen(s);
  FinishSession(s);
}

void ExitToBbs(Session& s) {
  ClearScreen(s);
  SendLine(s, "");
  SendInColour(s, TextColour::BrightWhite,
               "\xae Leaving Tape D/L Door and Returning to " + s.settings.BbsName + " -- Please Wait \xaf");
  SendLine(s, "");
  FinishSession(s);
}

void ReportError(Session& s, const RunError& error) {
  const std::string message = ErrorMessage(error.code);
  if (!message.empty() && error.code != kPrinterNotOnline) SendLine(s, message);
  // What failed, for the sysop only: the caller needs no path names.
  if (!error.detail.empty()) s.console.WriteOutside(error.detail + "\r\n");
  SendLine(s, "Please notify SYSOP: Pgm failure in " + std::string(kDoorLabel));
  SendLine(s, "Error " + NumberText(static_cast<float>(error.code)) + " in line " +
                  NumberText(static_cast<float>(error.location)));
  // A log that cannot be written does not stop the exit.
  if (!AppendErrorLog(s, error))
    ToLocal(s, std::string("(tardex.err could not be written: ") + std::strerror(errno) + ")\r\n");
  SendLine(s, "");
  SendInColour(s, TextColour::BrightWhite,
               "\xae Closing the WILDCAT! Door and Returning to BBS -- Please Wait \xaf");
  SendLine(s, "");
  FinishSession(s);
}

}  // namespace tardex
