#include "web/links/door_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tardex::links {

long long ProcessStartTicks(int pid) {
  if (pid <= 0) return 0;
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[1024];
  const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (n <= 0) return 0;
  const std::string stat(buffer, static_cast<std::size_t>(n));
  // The program's name stands in parentheses and may hold spaces or parentheses itself: the
  // fields are counted from the last ')'. The start time is field 22, the 20th after it.
  std::size_t at = stat.rfind(')');
  if (at == std::string::npos) return 0;
  for (int field = 0; field < 20; ++field) {
    at = stat.find(' ', at + 1);
    if (at == std::string::npos) return 0;
  }
  return std::strtoll(stat.c_str() + at + 1, nullptr, 10);
}

bool ProcessLives(int pid, long long started) {
  if (pid <= 0) return false;
  // A door running as another user cannot be signalled, but it lives.
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  if (started == 0) return true;
  return ProcessStartTicks(pid) == started;
}

}  // namespace tardex::links
