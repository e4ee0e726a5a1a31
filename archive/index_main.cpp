// tardex-index: run in the door's folder after the archive changes.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "archive/index_run.hpp"
#include "formats/shown_text.hpp"
#include "tardex_version.hpp"

namespace {

const char kUsage[] =
    "usage: tardex-index [--table FILE] [--config FILE] [--map FILE] [--verify] [--memory SIZE]\n"
    "                    [--stall SECONDS] [--jobs N] [--quiet]\n"
    "Reads the volumes table (tardex.vol: one line a volume, \"VOLUME AREA WHERE\"; WHERE a folder,\n"
    "an archive file or tape:DEVICE [block=N] [load=COMMAND...]) and writes TLIST1.TXT to\n"
    "TLIST4.TXT and AREA1.LST to AREA4.LST in the current folder, with tardex.new (when each file\n"
    "first came onto the board), and the tape utility's map tardex.map in the tape folder\n"
    "tardex.cfg names.\n"
    "  --table FILE   the volumes table (default tardex.vol)\n"
    "  --config FILE  the door's settings (default tardex.cfg)\n"
    "  --map FILE     where the map goes (default TapeDir/tardex.map)\n"
    "  --verify       read every file whole, checking what its format checks (CRCs, codecs)\n"
    "  --memory SIZE  the memory one volume's reading may take, as 512M or 2G (default 1G);\n"
    "                 a volume that needs more is stopped and skipped\n"
    "  --stall SECONDS  the longest a volume may go without a new file or data read\n"
    "                 (default 60); a volume past it is stopped and skipped\n"
    "  --jobs N       volumes read side by side (default: the cores)\n"
    "  --quiet        no progress line, even on a terminal\n"
    "  --help, --version\n"
    "Exit status: 0 built, 1 built with files or volumes skipped, 2 nothing written.\n";

// 512M, 2G, 65536K or plain bytes; nothing on a size that is no size.
std::optional<std::uint64_t> SizeOf(std::string_view text) {
  std::uint64_t n = 0;
  // from_chars takes no sign or blank before the digits of an unsigned number and faults on one
  // past 64 bits; `end` is left at the first character that is no digit.
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (fault != std::errc() || end == text.data()) return std::nullopt;
  // The unit is all the text after the digits and has to match whole: "512M" passes, "512MB" does
  // not.
  const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  int shift = 0;
  if (unit == "K" || unit == "k")
    shift = 10;
  else if (unit == "M" || unit == "m")
    shift = 20;
  else if (unit == "G" || unit == "g")
    shift = 30;
  else if (!unit.empty())
    return std::nullopt;
  // Checked before the shift, which would drop high bits unnoticed: with G the largest n is
  // 17179869183, and one more would come out as 0. 512M gives 512 << 20 = 536870912.
  if (n == 0 || n > (std::numeric_limits<std::uint64_t>::max() >> shift)) return std::nullopt;
  return n << shift;
}

// Seconds, with a fraction if need be: 60, 0.5.
std::optional<std::chrono::milliseconds> SecondsOf(const char* text) {
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so a value left from before would
  // refuse a good number.
  errno = 0;
  // The fraction is read with a point whatever the sysop's locale, since main sets LC_CTYPE alone.
  const double seconds = std::strtod(text, &end);
  // Written as !(seconds > 0) so that "nan", which strtod takes, is refused too; "inf" falls to
  // the upper bound, which also keeps the milliseconds within 64 bits.
  if (errno != 0 || end == text || *end != '\0' || !(seconds > 0) || seconds > 1e9) return std::nullopt;
  // Rounded to the nearest millisecond, and at least 1: 0.5 gives 500, while 0.0001 gives 0 and is
  // raised to 1.
  return std::chrono::milliseconds(
      std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds * 1000 + 0.5)));
}

// By now arg has matched a switch, so only value is free text and is escaped. Returning the status
// lets main refuse in one statement.
int Refuse(const char* arg, const char* value, const char* what) {
  std::fprintf(stderr, "tardex-index: %s %s: %s\n", arg, tardex::ShownEscaped(value).c_str(), what);
  return tardex::archive::kIndexFailed;
}

}  // namespace

// Switches are taken left to right, and the first --help, --version or refusal ends the program
// before RunIndex is called, so no list has been opened or written by then.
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
    } else if (arg == "--memory" && has_value) {
      const auto size = SizeOf(argv[++i]);
      // argv[++i] has moved i onto the value, so the switch is at i - 1.
      if (!size) return Refuse(argv[i - 1], argv[i], "not a size (as 512M or 2G)");
      options.Limits.Memory = *size;
    } else if (arg == "--stall" && has_value) {
      const auto seconds = SecondsOf(argv[++i]);
      if (!seconds) return Refuse(argv[i - 1], argv[i], "not a number of seconds");
      options.Limits.Stall = *seconds;
    } else if (arg == "--jobs" && has_value) {
      unsigned jobs = 0;
      const std::string_view value = argv[++i];
      const auto [end, fault] = std::from_chars(value.data(), value.data() + value.size(), jobs);
      // `end` has to reach the end of the value, so "4x" is refused; 0 is refused because a Jobs
      // of 0 stands for the number of usable cores.
      if (fault != std::errc() || end != value.data() + value.size() || jobs == 0 || jobs > 1024)
        return Refuse(argv[i - 1], argv[i], "not a number of volumes from 1 to 1024");
      options.Jobs = jobs;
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
  // The summary goes to stdout, apart from the report on stderr; it is empty unless the lists were
  // committed.
  for (const std::string& line : summary) std::printf("%s\n", line.c_str());
  if (status == tardex::archive::kIndexFailed) std::fprintf(stderr, "tardex-index: nothing written\n");
  return status;
}
