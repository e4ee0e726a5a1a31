// The converter's whole run on its four files, any bytes at all: the command line, DORINFO1.DEF,
// dropcvt.cfg, the board's user file and the time-limits file, one after the other with the piece
// separator between. Whatever they hold, the run ends with CALLINFO.BBS either written whole (38
// lines, as the door will read them) or left as it was.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "converter/dropcvt.hpp"
#include "formats/callinfo.hpp"
#include "formats/comma_items.hpp"
#include "fuzz/support/fuzz_support.hpp"
#include "tests/support/fakes.hpp"

using namespace tardex;

namespace {

class QuietConsole : public dropcvt::ConverterConsole {
 public:
  void Write(std::string_view) override {}
  void WaitForLine() override {}
  void Pause() override {}
};

const std::string kOldCallInfo = "AN OLD CALLER\r\n";

// The settings name the two other files; a name outside the board's folder could be any file
// of the machine (a device that never ends), so such inputs are not run.
bool NamesAFileHere(const std::string& line) {
  return ItemAt(CommaItems(line), 1).find_first_of("/\\") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto pieces = fuzz::Pieces(data, size, 5);
  const auto settings_lines = SplitTextLines(pieces[2]);
  for (std::size_t i = 0; i < 2 && i < settings_lines.size(); ++i)
    if (!NamesAFileHere(settings_lines[i])) return 0;

  static const std::string dir = [] {
    const std::string d = fuzz::ScratchFolder() + "/rbbs";
    ::mkdir(d.c_str(), 0755);
    return d;
  }();
  fuzz::WriteFile(dir + "/DORINFO1.DEF", pieces[1]);
  fuzz::WriteFile(dir + "/dropcvt.cfg", pieces[2]);
  fuzz::WriteFile(dir + "/USERS", pieces[3]);
  fuzz::WriteFile(dir + "/TIMELIM.DAT", pieces[4]);
  fuzz::WriteFile(dir + "/CALLINFO.BBS", kOldCallInfo);

  dropcvt::ConverterRun run;
  run.Directory = dir;
  if (!pieces[0].empty()) run.Command = dropcvt::ReadConverterCommandLine({pieces[0]});
  QuietConsole console;
  testing::FakeClock clock;
  const dropcvt::ConverterOutcome outcome = dropcvt::RunDropcvt(run, console, clock);

  const std::string written = fuzz::ReadFile(dir + "/CALLINFO.BBS");
  if (std::getenv("TARDEX_FUZZ_SHOW"))
    std::fprintf(stderr, "status %d %s\n", outcome.Status, outcome.Fault.c_str());
  if (outcome.Status != dropcvt::kConverted) {
    if (written != kOldCallInfo) fuzz::Finding("a conversion that failed changed CALLINFO.BBS");
    return 0;
  }
  const auto lines = SplitTextLines(written);
  if (lines.size() != static_cast<std::size_t>(kConverterLines) || written.size() < 2 ||
      written.compare(written.size() - 2, 2, "\r\n") != 0)
    fuzz::Finding("CALLINFO.BBS reads as " + std::to_string(lines.size()) + " lines, not " +
                  std::to_string(kConverterLines));
  return 0;
}
