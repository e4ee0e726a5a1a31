// dropcvt: the board's door batch runs it in the door folder before the door.
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "converter/command_line.hpp"
#include "converter/dropcvt.hpp"
#include "platform/clock.hpp"
#include "platform/write_fully.hpp"

namespace {

// When a write fails nobody is watching the screen any more; the conversion goes on.
void WriteAll(int fd, std::string_view text) { tardex::WriteFully(fd, text, tardex::kConsoleStallMs); }

class TerminalConsole : public tardex::dropcvt::ConverterConsole {
 public:
  void Write(std::string_view text) override { WriteAll(STDOUT_FILENO, text); }

  // A terminal left non-blocking by another program has nothing to read yet, rather than ended.
  void WaitForLine() override {
    char buf[256];
    while (true) {
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      if (n <= 0 || std::memchr(buf, '\n', static_cast<std::size_t>(n))) return;
    }
  }

  void Pause() override { std::this_thread::sleep_for(std::chrono::seconds(1)); }
};

bool Utf8Terminal() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  namespace cvt = tardex::dropcvt;
  cvt::ConverterRun run;
  // Answered before the screen is cleared or any file is opened.
  run.Command = cvt::ReadConverterCommandLine({argv + 1, argv + argc});
  switch (run.Command.Action) {
    case cvt::ConverterAction::ShowUsage:
      WriteAll(STDOUT_FILENO, cvt::ConverterUsage());
      return 0;
    case cvt::ConverterAction::ShowVersion:
      WriteAll(STDOUT_FILENO, cvt::ConverterVersion());
      return 0;
    case cvt::ConverterAction::RefuseSwitch:
      WriteAll(STDERR_FILENO, cvt::RefusedSwitchLine(run.Command.Switch));
      return cvt::kBadCommandLine;
    case cvt::ConverterAction::Convert:
      break;
  }
  run.Utf8Screen = Utf8Terminal();
  TerminalConsole console;
  tardex::SystemClock clock;
  const tardex::dropcvt::ConverterOutcome outcome = tardex::dropcvt::RunDropcvt(run, console, clock);
  console.Write("\x1b[0m");  // the sysop's terminal gets its own colours back
  if (!outcome.Fault.empty()) std::fprintf(stderr, "\r\ndropcvt: %s\r\n", outcome.Fault.c_str());
  return outcome.Status;
}
