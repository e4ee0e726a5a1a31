#include "platform/programs.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/clock.hpp"
#include "platform/same_file.hpp"
#include "platform/signals.hpp"

namespace tardex {

namespace {

// How often a running program's watch is asked, and how long a group told to end with SIGHUP
// has before SIGKILL.
constexpr int kWatchTickMs = 1000;
constexpr int kGraceMs = 500;

// In the child: failing steps are reported to the parent through the pipe, then the child ends.
[[noreturn]] void ChildFails(int report_fd, const std::string& what) {
  const std::string text = what + ": " + std::strerror(errno);
  [[maybe_unused]] auto n = ::write(report_fd, text.data(), text.size());
  ::_exit(127);
}

void Redirect(int report_fd, int fd, int target, const char* what) {
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
    return;
  }
  if (::dup2(fd, target) < 0) ChildFails(report_fd, what);
}

int OpenOrFail(int report_fd, const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) ChildFails(report_fd, path);
  return fd;
}

// A program gets standard input, output and error, and nothing else the door holds open: not
// the door's own line, not NO.TXT or /dev/null once they are in place.
void CloseTheRestOnExec() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  long most = ::sysconf(_SC_OPEN_MAX);
  if (most <= 0 || most > 65536) most = 65536;
  for (int fd = 3; fd < most; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// What the door changed about signals is not the program's business.
void DefaultSignals() {
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTTOU, SIGTTIN, SIGTSTP, SIGCHLD})
    std::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Gives the terminal's keyboard to a process group. A process outside the terminal's foreground
// would be stopped for asking, so SIGTTOU is held off meanwhile. Nothing happens when the
// descriptor is not the controlling terminal.
void GiveTerminalTo(int fd, pid_t group) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  ::tcsetpgrp(fd, group);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void Pause(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000L * 1000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// SIGHUP first, as a hang-up would give it; SIGKILL for whatever is still there after the grace.
void EndGroup(pid_t group, int pidfd) {
  ::kill(-group, SIGHUP);
  ::kill(-group, SIGCONT);  // a stopped program gets its SIGHUP too
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    while (::poll(&p, 1, kGraceMs) < 0 && errno == EINTR) {
    }
  } else {
    Pause(kGraceMs);
  }
  ::kill(-group, SIGKILL);
}

// Once the program itself has ended, whatever it left running in its group goes too: nothing
// but the door may hold the caller's line.
void EndLeftovers(pid_t group) {
  if (::kill(-group, 0) != 0) return;
  ::kill(-group, SIGHUP);
  ::kill(-group, SIGCONT);
  Pause(kGraceMs);
  ::kill(-group, SIGKILL);
}

long long MonotonicMs() { return static_cast<long long>(MonotonicSeconds() * 1000); }

// A descriptor that polls readable when the program ends; -1 on a kernel without them.
int OpenPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Without a pidfd (an old kernel) the tick looks, leaving the ended program to be reaped.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// What the program wrote for the screen so far, shown as it wrote it; false once every writer
// has closed the pipe.
bool ShowProgramOutput(int fd, LocalConsole& screen) {
  char buf[4096];
  bool shown = false, open = true;
  // A program that writes without pause is taken a part at each wake, the relay carried between.
  for (int part = 0; part < 16; ++part) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      screen.WriteProgramOutput(std::string_view(buf, static_cast<std::size_t>(n)));
      shown = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    open = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    break;
  }
  if (shown) screen.Flush();
  return open;
}

// Sits with the running program until it ends, the door is told to end, or its watch says the
// program must go. A relay for the program is carried at every wake, and what the program writes
// for the screen is shown as it comes.
void Watch(pid_t pid, const ProgramCall& call, int screen_fd, LocalConsole* screen) {
  const int pidfd = OpenPidfd(pid);
  int watch_fd = call.WatchFd;
  std::vector<pollfd> fds;
  // While a relay keeps the door awake the watch is still asked only once a tick.
  long long next_ask = 0;
  while (true) {
    fds.clear();
    if (pidfd >= 0) fds.push_back(pollfd{pidfd, POLLIN, 0});
    if (EndSignalDescriptor() >= 0) fds.push_back(pollfd{EndSignalDescriptor(), POLLIN, 0});
    const std::size_t line_at = fds.size();
    if (watch_fd >= 0) fds.push_back(pollfd{watch_fd, 0, 0});
    if (call.Relay) call.Relay->AddWaits(fds);
    const std::size_t screen_at = fds.size();
    if (screen_fd >= 0) fds.push_back(pollfd{screen_fd, POLLIN, 0});
    const long long until_ask = next_ask - MonotonicMs();
    ::poll(fds.data(), static_cast<nfds_t>(fds.size()),
           static_cast<int>(until_ask < 0              ? 0
                            : until_ask > kWatchTickMs ? kWatchTickMs
                                                       : until_ask));
    if (screen_fd >= 0 && fds[screen_at].revents != 0 && !ShowProgramOutput(screen_fd, *screen))
      screen_fd = -1;
    if (pidfd >= 0 ? (fds[0].revents & POLLIN) != 0 : HasEnded(pid)) break;
    if (EndRequested()) {
      EndGroup(pid, pidfd);
      break;
    }
    // A line that has hung up stays so: it is looked at once, then the tick goes on alone.
    bool ask = MonotonicMs() >= next_ask;
    if (watch_fd >= 0 && (fds[line_at].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      watch_fd = -1;
      ask = true;
    }
    if (call.Relay && !call.Relay->Carry()) ask = true;
    if (!ask) continue;
    next_ask = MonotonicMs() + kWatchTickMs;
    if (call.KeepRunning && !call.KeepRunning()) {
      EndGroup(pid, pidfd);
      break;
    }
  }
  if (pidfd >= 0) ::close(pidfd);
}

// `screen`, when given, shows what the program writes to the door's own output, and to its error
// output where that is the screen too (`error_to_screen`); elsewhere the error output is the
// door's, the board's log.
std::optional<std::string> Spawn(const ProgramCall& call, int terminal, LocalConsole* screen = nullptr,
                                 bool error_to_screen = false) {
  if (call.Argv.empty()) return std::string("nothing to run");
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
  // The pipe for what the program writes to the door's own output and error, when it has one.
  int shown[2] = {-1, -1};
  const bool own_stdout = call.StdoutFd < 0 && !call.StdoutToNull;
  const bool own_stderr = call.StderrFd < 0 && error_to_screen;
  if (screen && (own_stdout || own_stderr) && ::pipe2(shown, O_CLOEXEC) == 0)
    ::fcntl(shown[0], F_SETFL, ::fcntl(shown[0], F_GETFL) | O_NONBLOCK);
  const pid_t door = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ::setpgid(0, 0);
    if (terminal >= 0) GiveTerminalTo(terminal, ::getpid());
    // A door killed outright still takes its program along.
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (::getppid() != door) ::_exit(127);
    DefaultSignals();
    if (!call.Directory.empty() && ::chdir(call.Directory.c_str()) != 0)
      ChildFails(report[1], call.Directory);
    int in = call.StdinFd;
    if (!call.StdinPath.empty()) in = OpenOrFail(report[1], call.StdinPath, O_RDONLY);
    if (in < 0 && call.StdinPath.empty() && call.StdinFd < 0)
      in = OpenOrFail(report[1], "/dev/null", O_RDONLY);
    if (in >= 0) Redirect(report[1], in, 0, "stdin");
    int out = own_stdout ? shown[1] : call.StdoutFd;
    if (call.StdoutToNull) out = OpenOrFail(report[1], "/dev/null", O_WRONLY);
    if (out >= 0) Redirect(report[1], out, 1, "stdout");
    const int err = call.StderrFd >= 0 ? call.StderrFd : own_stderr ? shown[1] : -1;
    if (err >= 0) Redirect(report[1], err, 2, "stderr");
    for (const auto& variable : call.Environment) ::putenv(const_cast<char*>(variable.c_str()));
    CloseTheRestOnExec();
    std::vector<char*> argv;
    for (const auto& a : call.Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ChildFails(report[1], call.Argv[0]);
  }
  ::close(report[1]);
  if (shown[1] >= 0) ::close(shown[1]);
  if (pid < 0) {
    ::close(report[0]);
    if (shown[0] >= 0) ::close(shown[0]);
    return std::string("fork: ") + std::strerror(errno);
  }
  // Both sides set the group, so that it stands whichever runs first.
  ::setpgid(pid, pid);
  if (terminal >= 0) GiveTerminalTo(terminal, pid);
  NoteRunningGroup(pid);
  // The pipe closes when the program starts, or brings the reason it could not.
  std::string failure;
  char buf[256];
  ssize_t n;
  while ((n = ::read(report[0], buf, sizeof buf)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    failure.append(buf, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  if (failure.empty() && call.Relay) call.Relay->ProgramStarted();
  if (failure.empty()) Watch(pid, call, shown[0], screen);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EndLeftovers(pid);
  if (shown[0] >= 0) {
    ShowProgramOutput(shown[0], *screen);  // its last words
    ::close(shown[0]);
  }
  NoteRunningGroup(0);
  if (terminal >= 0) GiveTerminalTo(terminal, ::getpgrp());
  if (!failure.empty()) return failure;
  if (call.WaitStatus) *call.WaitStatus = status;
  return std::nullopt;
}

}  // namespace

// A program whose standard input is the door's controlling terminal (a board that starts its
// doors on a pty of their own) gets the terminal's foreground while it runs: in a group of its
// own it would be stopped at its first read or change of the line's settings. On any other
// descriptor giving the foreground does nothing.
std::optional<std::string> ForkRunner::Run(const ProgramCall& call) {
  return Spawn(call, call.StdinFd, screen_, screen_ && SameOpenFile(2, console_out_));
}

// The shell is the sysop's: it has the terminal's keyboard (Ctrl+C reaches it, not the door) and
// no watch but the door's own end.
std::optional<std::string> ForkRunner::RunShell() {
  if (console_in_ < 0) return std::string("there is no console for a shell");
  ProgramCall call;
  call.Argv = {shell_.empty() ? std::string("/bin/sh") : shell_};
  call.StdinFd = console_in_;
  call.StdoutFd = console_out_;
  call.StderrFd = console_out_;
  return Spawn(call, console_in_);
}

}  // namespace tardex
