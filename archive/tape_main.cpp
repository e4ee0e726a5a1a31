// tardex-tape: the door's TAPE, run in its tape folder as TAPE RESTORE PATH /V=VOLUME.
#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "archive/atomic_file.hpp"
#include "archive/restore_run.hpp"
#include "formats/shown_text.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"
#include "platform/switch_journal.hpp"
#include "tardex_version.hpp"

namespace {

const char kUsage[] =
    "usage: tardex-tape [--map FILE] RESTORE PATH /V=VOLUME\n"
    "Restores the file the catalogues call by the last part of PATH to PATH, from the volume\n"
    "tardex-index's map (tardex.map in the current folder) names for it on the door's volume\n"
    "VOLUME. An existing PATH is replaced only when the answer read from standard input begins\n"
    "with Y. The file is written under a scratch name and renamed when whole.\n"
    "  --map FILE   the map to read (default tardex.map)\n"
    "  --help, --version\n"
    "Exit status: 0 the file is at PATH, whole; 1 it could not be restored; 2 a bad command line.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return tardex::archive::kBadRestoreCommand;
}

}  // namespace

int main(int argc, char** argv) {
  // Names on a volume are read as UTF-8 whatever the sysop's locale, the same on every run.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  tardex::archive::RestoreRequest request;
  int i = 1;
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("tardex-tape (tardex) %s\n", tardex::kPackageVersion);
    return 0;
  }
  if (i + 1 < argc && std::string_view(argv[i]) == "--map") {
    request.Map = argv[i + 1];
    i += 2;
  }
  if (argc - i != 3 || !tardex::EqualIgnoringCase(argv[i], "RESTORE")) return Usage();
  request.Path = argv[i + 1];
  const std::string volume = argv[i + 2];
  if (volume.size() < 4 || !tardex::EqualIgnoringCase(volume.substr(0, 3), "/V=")) return Usage();
  request.Volume = volume.substr(3);
  // The map is read only once a switch a killed tardex-index left is finished: never the map of
  // one run beside the lists of another. Scratch files a killed restore left go first.
  tardex::archive::AtomicFile::NameScratchFiles("tape");
  tardex::archive::AtomicFile::RemoveLeftScratch(tardex::FolderOf(tardex::LinkTarget(request.Path)));
  std::string fault;
  if (!tardex::SettleSwitch(tardex::FolderOf(request.Map), fault)) {
    std::fprintf(stderr, "TAPE: %s\n", tardex::ShownEscaped(fault).c_str());
    return tardex::archive::kNotRestored;
  }
  return tardex::archive::RunRestore(request, stdin, stdout, stderr);
}
