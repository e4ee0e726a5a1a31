// tardex-web: run in the door folder; serves the links the door hands its callers until told to
// stop by SIGTERM (systemd) or SIGINT (a terminal's ^C).
#include <signal.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "formats/shown_text.hpp"
#include "tardex_version.hpp"
#include "web/web_command_line.hpp"
#include "web/web_server.hpp"

namespace {

// How often the table hears of the downloads under way: the door's waiting screen shows them.
constexpr long kTickNs = 250'000'000;

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<tardex::web::WebCommand> command =
      tardex::web::ParseWebCommand(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!command) {
    std::fprintf(stderr, "tardex-web: %s\n", tardex::ShownEscaped(error).c_str());
    return 2;
  }
  if (command->What == tardex::web::WebCommand::Action::Help) {
    std::fputs(tardex::web::kWebUsage, stdout);
    return 0;
  }
  if (command->What == tardex::web::WebCommand::Action::Version) {
    std::printf("tardex-web (tardex) %s\n", tardex::kPackageVersion);
    return 0;
  }
  // The signals are taken in this thread alone, by sigtimedwait: blocked before the server's
  // threads start, so that they inherit the mask.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  tardex::web::WebServer server(command->Options);
  if (!server.Start(error)) {
    std::fprintf(stderr, "tardex-web: %s\n", error.c_str());
    return 1;
  }
  const std::string& address = command->Options.Address;
  const bool v6 = address.find(':') != std::string::npos;
  std::printf("tardex-web: serving links on http://%s%s%s:%u/\n", v6 ? "[" : "", address.c_str(), v6 ? "]" : "",
              server.Port());
  std::fflush(stdout);
  const timespec tick{0, kTickNs};
  int signal = -1;
  while (signal < 0) {
    signal = sigtimedwait(&stop, nullptr, &tick);
    server.Tick();
  }
  std::fprintf(stderr, "tardex-web: stopping (%s)\n", signal == SIGTERM ? "SIGTERM" : "SIGINT");
  server.Stop();
  return 0;
}
