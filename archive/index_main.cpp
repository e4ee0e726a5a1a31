// tardex-index: run in the door's folder after the archive changes.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "archive/index_run.hpp"
#include "formats/shown_text.hpp"
#include "tardex_version.hpp"

namespace {

const char kUsage[] =
    "usage: tardex-index [--table FILE] [--config FILE] [--map FILE] [--verify] [--quiet]\n"
    "Reads the volumes table (tardex.vol: one line a volume, \"VOLUME AREA WHERE\"; WHERE a folder,\n"
    "an archive file or tape:DEVICE [block=N] [load=COMMAND...]) and writes TLIST1.TXT to\n"
    "TLIST4.TXT and AREA1.LST to AREA4.LST in the current folder, and the tape utility's map\n"
    "tardex.map in the tape folder tardex.cfg names.\n"
    "  --table FILE   the volumes table (default tardex.vol)\n"
    "  --config FILE  the door's settings (default tardex.cfg)\n"
    "  --map FILE     where the map goes (default TapeDir/tardex.map)\n"
    "  --verify       read every file whole, checking what its format checks (CRCs, codecs)\n"
    "  --quiet        no progress line, even on a terminal\n"
    "  --help, --version\n"
    "Exit status: 0 built, 1 built with files or volumes skipped, 2 nothing written.\n";

}  // namespace

int main(int argc, char** argv) {
  // Names on a volume are read as UTF-8 whatever the sysop's locale, the same on every run.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  tardex::archive::IndexOptions options;
  options.Progress = ::isatty(STDERR_FILENO) == 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("tardex-index (tardex) %s\n", tardex::kPackageVersion);
      return 0;
    } else if (arg == "--quiet") {
      options.Progress = false;
    } else if (arg == "--verify") {
      options.Verify = true;
    } else if (arg == "--table" && has_value) {
      options.Table = argv[++i];
    } else if (arg == "--config" && has_value) {
      options.Config = argv[++i];
    } else if (arg == "--map" && has_value) {
      options.Map = argv[++i];
    } else {
      std::fprintf(stderr, "tardex-index: %s: not a switch of tardex-index (see tardex-index --help)\n",
                   tardex::ShownEscaped(argv[i]).c_str());
      return tardex::archive::kIndexFailed;
    }
  }
  std::vector<std::string> summary, report;
  const int status = tardex::archive::RunIndex(options, summary, report);
  // Names from the volumes are shown escaped: a raw escape sequence or line end would act on the
  // sysop's screen or forge a line of the report.
  for (const std::string& line : report)
    std::fprintf(stderr, "tardex-index: %s\n", tardex::ShownEscaped(line).c_str());
  for (const std::string& line : summary) std::printf("%s\n", line.c_str());
  if (status == tardex::archive::kIndexFailed) std::fprintf(stderr, "tardex-index: nothing written\n");
  return status;
}
