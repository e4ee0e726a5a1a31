// dropcvt: the board's door batch runs it in the door folder before the door.
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "converter/dropcvt.hpp"
#include "platform/clock.hpp"

namespace {

class TerminalConsole : public tardex::dropcvt::ConverterConsole {
 public:
  void Write(std::string_view text) override {
    while (!text.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nobody is watching the screen any more; the conversion goes on
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  void WaitForLine() override {
    char buf[256];
    while (true) {
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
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
  tardex::dropcvt::ConverterRun run;
  run.Args.assign(argv + 1, argv + argc);
  run.Utf8Screen = Utf8Terminal();
  TerminalConsole console;
  tardex::SystemClock clock;
  const tardex::dropcvt::ConverterOutcome outcome = tardex::dropcvt::RunDropcvt(run, console, clock);
  console.Write("\x1b[0m");  // the sysop's terminal gets its own colours back
  if (!outcome.Fault.empty()) std::fprintf(stderr, "\r\ndropcvt: %s\r\n", outcome.Fault.c_str());
  return outcome.Status;
}
