// Adds downloads to one caller's record of a user file the way the door does after each transfer,
// many times over, so that several of these running at once show whether nodes of one board can
// lose each other's updates.
//
//   record_downloads USERFILE RECORD TRANSFERS BYTES
//
// Each of the TRANSFERS writes one more file of BYTES bytes to record RECORD (from 1).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/core/startup/start_up.hpp"
#include "door/download/download_record.hpp"

namespace {

using namespace tardex;

// The update needs no devices but the sysop's console, where it says what it could not do.
class StderrConsole : public LocalConsole {
 public:
  void Write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stderr); }
  void WriteOutside(std::string_view bytes) override { Write(bytes); }
  std::optional<Key> ReadKey() override { return std::nullopt; }
  void Suspend() override {}
  void Resume() override {}
};

class NoClock : public Clock {
 public:
  double Now() override { return 0; }
  ClockReading WallTime() override { return {2000, 1, 1, 0, 0, 0}; }
};

class NoWaiter : public Waiter {
 public:
  void WaitForInput(double, const LineToCaller*) override {}
  void Sleep(double) override {}
};

class NoRunner : public ProgramRunner {
 public:
  std::optional<std::string> Run(const ProgramCall&) override { return std::string("not here"); }
  std::optional<std::string> RunShell() override { return std::string("not here"); }
};

class NoOpener : public LineOpener {
 public:
  std::unique_ptr<LineToCaller> Open(const SerialRequest&, std::string& error, bool&) override {
    error = "not here";
    return nullptr;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: record_downloads USERFILE RECORD TRANSFERS BYTES\n", stderr);
    return 2;
  }
  StderrConsole console;
  NoClock clock;
  NoWaiter waiter;
  NoRunner runner;
  NoOpener opener;
  Session s(console, clock, waiter, runner, opener);
  s.Values.Limits.UserFilePath = argv[1];
  s.Values.Caller[kUserNumber] = argv[2];
  TakeUserNumber(s.Values);
  const int transfers = std::atoi(argv[3]);
  const long long bytes = std::strtoll(argv[4], nullptr, 10);
  try {
    for (int i = 1; i <= transfers; ++i) {
      s.Tally.SessionDownloads = i;
      s.Tally.SessionBytes = i * bytes;
      s.Tally.BytesToday = i * bytes;
      const std::string note = UpdateUserRecord(s);
      if (!note.empty()) {
        std::fprintf(stderr, "record_downloads: %s\n", note.c_str());
        return 1;
      }
    }
  } catch (const RunError& error) {
    std::fprintf(stderr, "record_downloads: %s\n", error.Detail.c_str());
    return 1;
  }
  return 0;
}
