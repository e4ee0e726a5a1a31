#include "archive/restore_run.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "archive/atomic_file.hpp"
#include "archive/tape_map.hpp"
#include "archive/volume_reader.hpp"
#include "archive/volume_table.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"

namespace tardex::archive {

namespace {

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A file restored before is replaced only when the answer begins with Y; the door answers from
// NO.TXT, so what a caller fetched before is kept.
bool MayReplace(const std::string& path, std::FILE* answers, std::FILE* said) {
  std::fprintf(said, "TAPE: %s exists. Overwrite (Y/N)? ", path.c_str());
  std::fflush(said);
  char answer[64] = "";
  if (!std::fgets(answer, sizeof answer, answers)) answer[0] = '\0';
  const bool yes = answer[0] == 'Y' || answer[0] == 'y';
  std::fprintf(said, "%s\n", yes ? "replaced" : "kept");
  return yes;
}

// The member to look for: the map's, or, for a file the map does not list (a catalogue line the
// sysop wrote himself), the first on the volume whose own name is the name asked for.
struct Wanted {
  std::string Path;
  bool ByName = false;
  bool Matches(const archive::Member& m) const {
    return ByName ? EqualIgnoringCase(BaseName(m.Path), Path) : m.Path == Path;
  }
};

std::optional<VolumeTable> ReadTable(const std::string& path, std::FILE* faults) {
  const auto content = ReadWholeFile(path);
  if (!content) {
    std::fprintf(faults, "TAPE: the volumes table %s: %s\n", path.c_str(), std::strerror(errno));
    return std::nullopt;
  }
  VolumeTable table = ParseVolumeTable(*content, FolderOf(path));
  for (const TableFault& f : table.Faults)
    std::fprintf(faults, "TAPE: %s line %d: %s\n", path.c_str(), f.Line, f.Text.c_str());
  return table;
}

}  // namespace

int RunRestore(const RestoreRequest& request, std::FILE* answers, std::FILE* said, std::FILE* faults) {
  const std::string name = BaseName(request.Path);
  if (name.empty() || name == "." || name == "..") {
    std::fprintf(faults, "TAPE: %s names no file\n", request.Path.c_str());
    return kBadRestoreCommand;
  }
  const auto lookup = LookUpMap(request.Map, request.Volume, name);
  if (!lookup) {
    std::fprintf(faults, "TAPE: the map %s: %s (run tardex-index)\n", request.Map.c_str(),
                 std::strerror(errno));
    return kNotRestored;
  }
  const auto table = ReadTable(lookup->Table, faults);
  if (!table) return kNotRestored;
  Wanted wanted{name, true};
  std::string volume = request.Volume;
  if (lookup->Entry) {
    wanted = Wanted{lookup->Entry->Member, false};
    volume = lookup->Entry->Volume;
  }
  const VolumeSource* source = FindVolume(*table, volume);
  if (!source) {
    std::fprintf(faults, "TAPE: volume %s is not in %s\n", volume.c_str(), lookup->Table.c_str());
    return kNotRestored;
  }
  if (source->Kind == VolumeKind::Folder && !wanted.ByName && !SafeMemberPath(wanted.Path)) {
    std::fprintf(faults, "TAPE: %s is no file of volume %s\n", wanted.Path.c_str(), volume.c_str());
    return kNotRestored;
  }

  const std::string folder = FolderOf(request.Path);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (Exists(request.Path) && !MayReplace(request.Path, answers, said)) return kRestored;

  VolumeReader reader(*source);
  if (!reader.Open()) {
    std::fprintf(faults, "TAPE: volume %s: %s\n", volume.c_str(), reader.Error().c_str());
    return kNotRestored;
  }
  Member member;
  while (true) {
    const VolumeReader::Step step = reader.Next(member);
    if (step == VolumeReader::Step::End || step == VolumeReader::Step::Broken) {
      std::fprintf(faults, "TAPE: %s is not on volume %s%s%s\n", wanted.Path.c_str(), volume.c_str(),
                   step == VolumeReader::Step::Broken ? ": " : "", reader.Error().c_str());
      return kNotRestored;
    }
    if (step == VolumeReader::Step::Member && wanted.Matches(member)) break;
  }
  // The member's own name never makes the path: the file goes to PATH and nowhere else, under a
  // scratch name until it is whole.
  AtomicFile out;
  std::string fault;
  if (!out.Open(request.Path, fault)) {
    std::fprintf(faults, "TAPE: %s\n", fault.c_str());
    return kNotRestored;
  }
  std::uint64_t copied = 0;
  if (!reader.CopyTo(out.Descriptor(), copied)) {
    std::fprintf(faults, "TAPE: %s on volume %s: %s\n", wanted.Path.c_str(), volume.c_str(),
                 reader.Error().c_str());
    return kNotRestored;
  }
  if (copied != member.Size) {
    std::fprintf(faults, "TAPE: %s on volume %s: %llu of %llu bytes\n", wanted.Path.c_str(), volume.c_str(),
                 static_cast<unsigned long long>(copied), static_cast<unsigned long long>(member.Size));
    return kNotRestored;
  }
  if (!out.Commit(fault)) {
    std::fprintf(faults, "TAPE: %s\n", fault.c_str());
    return kNotRestored;
  }
  std::fprintf(said, "restored %s from volume %s\n", request.Path.c_str(), volume.c_str());
  return kRestored;
}

}  // namespace tardex::archive
