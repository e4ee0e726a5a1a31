// tardex: the tape archive's download door. Started by the board with an empty command line,
// "LOCAL", or the path of a settings file, and the switches of today's boards.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "door/core/startup/drop_file.hpp"
#include "door/core/spine/error_log.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/flow/command_line.hpp"
#include "door/flow/session_flow.hpp"
#include "door/ledger/ledger_report.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/programs.hpp"
#include "platform/same_file.hpp"
#include "platform/serial.hpp"
#include "platform/signals.hpp"
#include "platform/waiter.hpp"
#include "tardex_version.hpp"

namespace {

std::string Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

// Whether a descriptor is the caller's connection: one of its numbers, or the same open file
// (inetd gives the socket as 0, 1 and 2 alike).
bool IsCallersConnection(int fd, const tardex::DoorOptions& options) {
  std::vector<int> callers;
  if (options.Line == tardex::DoorOptions::LineKind::Stdio) callers = {0, 1};
  if (options.Line == tardex::DoorOptions::LineKind::Socket) callers = {options.SocketDescriptor};
  for (int caller : callers)
    if (fd == caller || tardex::SameOpenFile(fd, caller)) return true;
  return false;
}

// How each line the door writes to standard error begins: the board keeps them in its log, where
// the lines of several nodes meet.
std::string LogPrefix(const tardex::DoorOptions& options) {
  return options.Node > 0 ? "tardex: node " + std::to_string(options.Node) + ": " : "tardex: ";
}

// The sysop's screen and keyboard: the device named with --console, else the door's own standard
// input and output unless the caller is on them. -1 for both: no local screen.
void ChooseConsole(const tardex::DoorOptions& options, int& in, int& out, std::string& note) {
  in = 0, out = 1;
  if (!options.ConsoleDevice.empty()) {
    const int fd = ::open(options.ConsoleDevice.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      in = out = fd;
      return;
    }
    note =
        LogPrefix(options) + "no local screen: " + options.ConsoleDevice + ": " + std::strerror(errno) + "\n";
  } else if (IsCallersConnection(0, options) || IsCallersConnection(1, options)) {
    note = LogPrefix(options) +
           "no local screen: the caller is on standard input and output (--console DEV shows the session "
           "on a terminal)\n";
  } else {
    return;
  }
  in = out = -1;
}

// The door's standard error is what its programs inherit; on the caller's connection their
// messages would reach the caller, so it becomes the sysop's screen, or nothing.
void KeepStandardErrorOffTheLine(const tardex::DoorOptions& options, int console_out) {
  if (!IsCallersConnection(2, options)) return;
  const int target = console_out >= 0 ? console_out : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (target >= 0) ::dup2(target, 2);
  if (target >= 0 && target != console_out) ::close(target);
}

}  // namespace

int main(int argc, char** argv) {
  tardex::CommandLine command = tardex::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  tardex::TakeLineEndsFromEnvironment(Environment("TARDEX_LINE_ENDS"), command);
  tardex::TakeLineBytesFromEnvironment(Environment("TARDEX_LINE_BYTES"), command);
  switch (command.Asked) {
    case tardex::CommandLine::Action::Help:
      std::fputs(tardex::UsageText().c_str(), stdout);
      return 0;
    case tardex::CommandLine::Action::Version:
      std::printf("tardex %s\n", tardex::kPackageVersion);
      return 0;
    case tardex::CommandLine::Action::Refuse:
      std::fputs(tardex::RefusalLine(command.Refusal).c_str(), stderr);
      return 2;
    case tardex::CommandLine::Action::Run:
      break;
  }

  char cwd[4096];
  const std::string folder = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  // The sysop's report reads the ledger of the door's folder and touches no caller or line.
  if (command.Options.Report) return tardex::PrintLedgerReport(folder, command.Options.ReportDays);

  tardex::DoorOptions options = command.Options;
  tardex::PeekDropFile(options, folder);
  int console_in = 0, console_out = 1;
  std::string note;
  ChooseConsole(options, console_in, console_out, note);
  const bool log_is_free = !IsCallersConnection(2, options);
  KeepStandardErrorOffTheLine(options, console_out);
  // The board keeps what a door writes to standard error in its log.
  if (!note.empty() && log_is_free) std::fputs(note.c_str(), stderr);

  tardex::TerminalConsole console(console_in, console_out);
  tardex::InstallEndSignals();  // after the console's crash handlers, which it replaces for these
  tardex::SystemClock clock;
  tardex::PollWaiter waiter(console, clock);
  tardex::ForkRunner runner(Environment("SHELL"), console_in, console_out, &console);
  tardex::TtyLineOpener opener;
  tardex::Session session(console, clock, waiter, runner, opener);
  session.Devices.Env = Environment;
  session.Values.Options = options;
  session.State.CurrentDir = folder;
  // A sysop's screen that stops taking output is named once in tardex.err, as a device time-out;
  // the session goes on without it.
  console.OnStall([&session](const std::string& what) {
    tardex::AppendErrorLog(session, tardex::RunError{tardex::kPrinterNotOnline, what, 0, true});
  });
  const int status = tardex::RunDoor(session, command.Words);
  console.OnStall(nullptr);  // the session ends here; the console outlives it
  return status;
}
