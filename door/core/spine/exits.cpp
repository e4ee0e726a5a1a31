#include "door/core/spine/exits.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "door/core/spine/colours.hpp"
#include "door/core/spine/error_log.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/core/records/door_name.hpp"
#include "door/core/spine/terminal.hpp"
#include "formats/number_text.hpp"

namespace tardex {

namespace {

void SendLeavingMessage(Session& s) {
  ClearScreen(s);
  SendLine(s, "");
  SendInColour(
      s, TextColour::BrightWhite,
      "\xae Leaving Tape D/L Door and Returning to " + s.Values.Settings.BbsName + " -- Please Wait \xaf");
  SendLine(s, "");
}

}  // namespace

void FinishSession(SessionDevices& d) {
  if (d.Line) {
    d.Line->Close();
    d.Line.reset();
  }
  throw SessionEnd{};
}

void QuietExit(Session& s) {
  s.State.Ending = true;
  ClearScreen(s);
  FinishSession(s.Devices);
}

void ExitToBbs(Session& s) {
  SendLeavingMessage(s);
  FinishSession(s.Devices);
}

// The caller leaves as after any other exit. The sysop, the one who can mend the failure, finds
// it in tardex.err and under the leaving message.
void LeaveAfterFailure(Session& s, const RunError& error) {
  const bool logged = AppendErrorLog(s, error);
  const int log_errno = errno;
  try {
    SendLeavingMessage(s);
  } catch (const RunError&) {
    // The line failed as well: nothing more can reach the caller.
  } catch (const SessionEnd&) {
    // The caller went meanwhile (a hang-up, the board's end signal); the sysop still learns why.
    ShowFailureToSysop(s.Devices.Console, error, logged, log_errno);
    throw;
  }
  ShowFailureToSysop(s.Devices.Console, error, logged, log_errno);
  FinishSession(s.Devices);
}

void ReportError(Session& s, const RunError& error) {
  // The log first: each line below can end the session (a hang-up, the board's end signal).
  const bool logged = AppendErrorLog(s, error);
  const int log_errno = errno;
  const std::string message = ErrorMessage(error.Code);
  if (!message.empty() && error.Code != kPrinterNotOnline) SendLine(s, message);
  // What failed, for the sysop only: the caller needs no path names.
  if (!error.Detail.empty()) s.Devices.Console.WriteOutside(error.Detail + "\r\n");
  SendLine(s, "Please notify SYSOP: Pgm failure in " + std::string(kDoorLabel));
  SendLine(s, "Error " + NumberText(static_cast<float>(error.Code)) + " in line " +
                  NumberText(static_cast<float>(error.Location)));
  if (!logged)
    ToLocal(s.Devices,
            std::string("(tardex.err could not be written: ") + std::strerror(log_errno) + ")\r\n");
  SendLine(s, "");
  SendInColour(s, TextColour::BrightWhite,
               "\xae Closing the WILDCAT! Door and Returning to BBS -- Please Wait \xaf");
  SendLine(s, "");
  FinishSession(s.Devices);
}

}  // namespace tardex
