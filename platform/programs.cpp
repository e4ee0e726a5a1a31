#include "platform/programs.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace tardex {

namespace {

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

std::optional<std::string> Spawn(const ProgramCall& call) {
  if (call.argv.empty()) return std::string("nothing to run");
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
  // The door waits like a command interpreter does: the sysop's Ctrl+C belongs to the child.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
    if (!call.directory.empty() && ::chdir(call.directory.c_str()) != 0)
      ChildFails(report[1], call.directory);
    int in = call.stdin_fd;
    if (!call.stdin_path.empty()) in = OpenOrFail(report[1], call.stdin_path, O_RDONLY);
    if (in < 0 && call.stdin_path.empty() && call.stdin_fd < 0)
      in = OpenOrFail(report[1], "/dev/null", O_RDONLY);
    if (in >= 0) Redirect(report[1], in, 0, "stdin");
    int out = call.stdout_fd;
    if (call.stdout_to_null) out = OpenOrFail(report[1], "/dev/null", O_WRONLY);
    if (out >= 0) Redirect(report[1], out, 1, "stdout");
    std::vector<char*> argv;
    for (const auto& a : call.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ChildFails(report[1], call.argv[0]);
  }
  ::close(report[1]);
  std::optional<std::string> failure;
  if (pid < 0) {
    failure = std::string("fork: ") + std::strerror(errno);
  } else {
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = ::read(report[0], buf, sizeof buf)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      text.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!text.empty()) failure = text;
  }
  ::close(report[0]);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  return failure;
}

}  // namespace

std::optional<std::string> ForkRunner::Run(const ProgramCall& call) { return Spawn(call); }

std::optional<std::string> ForkRunner::RunShell() {
  ProgramCall call;
  call.argv = {shell_.empty() ? std::string("/bin/sh") : shell_};
  call.stdin_fd = 0;
  call.stdout_fd = 1;
  return Spawn(call);
}

}  // namespace tardex
