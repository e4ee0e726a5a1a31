/*
 * Turns end signals into a flag and a byte in a pipe, so ordinary code can check one and poll the
 * other. Nothing here drains the pipe, so it stays readable after the first signal. The group
 * noted separately lets a handler end the running program.
 */
#include "platform/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace tardex {

namespace {

// A signal handler reaches nothing but what lives at file scope.
volatile sig_atomic_t g_end_requested = 0;
volatile sig_atomic_t g_running_group = 0;
int g_wake[2] = {-1, -1};

void NoteEndSignal(int) {
  // The interrupted code may be about to read errno, which write() can change.
  const int saved = errno;
  g_end_requested = 1;
  const char byte = 1;
  [[maybe_unused]] auto n = ::write(g_wake[1], &byte, 1);
  errno = saved;
}

}  // namespace

void InstallEndSignals() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction action {};
  action.sa_handler = NoteEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // a wait in poll() or read() returns at once
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

bool EndRequested() { return g_end_requested != 0; }

int EndSignalDescriptor() { return g_wake[0]; }

void NoteRunningGroup(pid_t group) { g_running_group = static_cast<sig_atomic_t>(group); }

void EndRunningGroupFromHandler() {
  const pid_t group = static_cast<pid_t>(g_running_group);
  // With 0, kill(-0) would signal the door's own process group.
  if (group <= 0) return;
  ::kill(-group, SIGHUP);
  ::kill(-group, SIGCONT);
  timespec grace{0, 200 * 1000 * 1000};
  ::nanosleep(&grace, nullptr);
  ::kill(-group, SIGKILL);
}

}  // namespace tardex
