// tardex-tape: the door's TAPE, run in its tape folder as TAPE RESTORE PATH... /V=VOLUME.
#include <clocale>
#include <cstdio>
#include <set>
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
    "usage: tardex-tape [--map FILE] RESTORE PATH... /V=VOLUME\n"
    "Restores the file the catalogues call by the last part of each PATH to that PATH, from the\n"
    "volume tardex-index's map (tardex.map in the current folder) names for it on the door's\n"
    "volume VOLUME; each volume is read once, from its start, for all the files it holds. An\n"
    "existing PATH is replaced only when its answer, a line read from standard input in the order\n"
    "of the PATHs, begins with Y. Each file is written under a scratch name and renamed when whole.\n"
    "  --map FILE   the map to read (default tardex.map)\n"
    "  --help, --version\n"
    "Exit status: 0 every file is at its PATH, whole; 1 a file could not be restored (nothing at\n"
    "its PATH changed; the others are whole at theirs); 2 a bad command line.\n";

// Returns the status so that main can end with it directly; the text goes to standard error, while
// --help prints it to standard output.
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
  if (argc - i < 3 || !tardex::EqualIgnoringCase(argv[i], "RESTORE")) return Usage();
  request.Paths.assign(argv + i + 1, argv + argc - 1);
  const std::string volume = argv[argc - 1];
  if (volume.size() < 4 || !tardex::EqualIgnoringCase(volume.substr(0, 3), "/V=")) return Usage();
  request.Volume = volume.substr(3);
  // The map is read only once a switch a killed tardex-index left is finished: never the map of
  // one run beside the lists of another. Scratch files a killed restore left go first.
  tardex::archive::AtomicFile::NameScratchFiles("tape");
  std::set<std::string> folders;
  for (const std::string& path : request.Paths) folders.insert(tardex::FolderOf(tardex::LinkTarget(path)));
  for (const std::string& folder : folders) tardex::archive::AtomicFile::RemoveLeftScratch(folder);
  std::string fault;
  if (!tardex::SettleSwitch(tardex::FolderOf(request.Map), fault)) {
    std::fprintf(stderr, "TAPE: %s\n", tardex::ShownEscaped(fault).c_str());
    return tardex::archive::kNotRestored;
  }
  return tardex::archive::RunRestore(request, stdin, stdout, stderr);
}
