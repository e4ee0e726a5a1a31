// tardex: the tape archive's download door. Started by the board with an empty command line,
// "LOCAL", or the path of a settings file.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "door/core/session.hpp"
#include "door/core/start_up.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/programs.hpp"
#include "platform/serial.hpp"
#include "platform/waiter.hpp"

namespace {

std::string Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) command_line += (i > 1 ? " " : "") + std::string(argv[i]);

  tardex::TerminalConsole console;
  tardex::SystemClock clock;
  tardex::PollWaiter waiter(console, clock);
  tardex::ForkRunner runner(Environment("SHELL"));
  tardex::TtyLineOpener opener;
  tardex::Session session(console, clock, waiter, runner, opener);
  session.env = Environment;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd)) session.currentDir = cwd;
  return tardex::RunDoor(session, command_line);
}
