#include "archive/restore_run.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "archive/restore_pass.hpp"
#include "archive/tape_map.hpp"
#include "archive/volume_table.hpp"
#include "formats/shown_text.hpp"
#include "platform/file_names.hpp"

namespace tardex::archive {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// What stands at PATH (followed through a link) when it is no plain file: a folder there can
// never become the file, whatever the answer.
std::optional<std::string> NoFileAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
  return S_ISDIR(st.st_mode) ? "a folder" : "no plain file";
}

// A file restored before is replaced only when the answer begins with Y; the door answers from
// NO.TXT, so what a caller fetched before is kept.
bool MayReplace(const std::string& path, std::FILE* answers, std::FILE* said) {
  std::fprintf(said, "TAPE: %s exists. Overwrite (Y/N)? ", ShownEscaped(path).c_str());
  std::fflush(said);
  char answer[64] = "";
  if (!std::fgets(answer, sizeof answer, answers)) answer[0] = '\0';
  const bool yes = answer[0] == 'Y' || answer[0] == 'y';
  std::fprintf(said, "%s\n", yes ? "replaced" : "kept");
  return yes;
}

std::optional<VolumeTable> ReadTable(const std::string& path, const RestoreReport& report, std::string& why) {
  const auto content = ReadWholeFile(path);
  if (!content) {
    why = "the volumes table " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  VolumeTable table = ParseVolumeTable(*content, FolderOf(path));
  for (const TableFault& f : table.Faults)
    report.Fault(path + " line " + std::to_string(f.Line) + ": " + f.Text);
  return table;
}

std::vector<PathRestore*> Pending(std::vector<PathRestore>& paths) {
  std::vector<PathRestore*> pending;
  for (PathRestore& p : paths)
    if (p.Outcome == PathRestore::End::Pending) pending.push_back(&p);
  return pending;
}

// Where each path's file is: the volume of the table that holds it and the member to look for,
// every name found in one reading of the map. A path whose file cannot be placed ends here.
std::optional<VolumeTable> Locate(const RestoreRequest& request, std::vector<PathRestore>& paths,
                                  const RestoreReport& report) {
  std::vector<std::string> names;
  for (const PathRestore& p : paths) names.push_back(BaseName(p.Path));
  const auto lookup = LookUpMapNames(request.Map, request.Volume, names);
  std::string why;
  if (!lookup) why = "the map " + request.Map + ": " + std::strerror(errno) + " (run tardex-index)";
  auto table = lookup ? ReadTable(lookup->Table, report, why) : std::nullopt;
  if (!table) {
    report.NotRestored(Pending(paths), why);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    PathRestore& p = paths[i];
    p.Volume = request.Volume;
    p.Target = Wanted{names[i], true};
    if (const auto& entry = lookup->Entries[i]) {
      p.Target = Wanted{entry->Member, false, entry->Place};
      p.Volume = entry->Volume;
    }
    const VolumeSource* source = FindVolume(*table, p.Volume);
    if (!source) {
      report.NotRestored(p, "volume " + p.Volume + " is not in " + lookup->Table);
      continue;
    }
    p.Source = static_cast<std::size_t>(source - table->Volumes.data());
    if (source->Kind == VolumeKind::Folder) {
      if (!p.Target.ByName && !SafeMemberPath(p.Target.Path)) {
        report.NotRestored(p, p.Target.Path + " is no file of volume " + p.Volume);
        continue;
      }
      p.Target.Place = 0;
    }
  }
  return table;
}

// Whether the file may be written at its path: never over a folder, over a file only when the
// answer says so; a file kept there ends the path.
void ClearPath(PathRestore& p, std::FILE* answers, const RestoreReport& report) {
  if (const auto there = NoFileAt(p.Path))
    return report.NotRestored(p, p.Path + " is " + *there + ", not a file: nothing restored");
  std::error_code ec;
  std::filesystem::create_directories(FolderOf(p.Path), ec);
  if (Exists(p.Path) && !MayReplace(p.Path, answers, report.Said())) report.Kept(p);
}

}  // namespace

int RunRestore(const RestoreRequest& request, std::FILE* answers, std::FILE* said, std::FILE* faults) {
  const RestoreReport report(said, faults, request.Paths.size() > 1);
  std::vector<PathRestore> paths;
  for (const std::string& path : request.Paths) {
    const std::string name = BaseName(path);
    if (name.empty() || name == "." || name == "..") {
      report.Fault(path + " names no file");
      return kBadRestoreCommand;
    }
    paths.emplace_back().Path = path;
  }
  if (const auto table = Locate(request, paths, report)) {
    // The questions come first, in the order of the paths, as the answers stand in NO.TXT.
    for (PathRestore* p : Pending(paths)) ClearPath(*p, answers, report);
    // Each volume once, in the table's order, for every path that wants a file of it; its files
    // are taken in the order they stand on it.
    const std::vector<PathRestore*> pending = Pending(paths);
    for (std::size_t v = 0; v < table->Volumes.size(); ++v) {
      std::vector<PathRestore*> its;
      for (PathRestore* p : pending)
        if (p->Source == v) its.push_back(p);
      if (!its.empty()) RestoreFromVolume(table->Volumes[v], its, report);
    }
  }
  const bool all = std::all_of(paths.begin(), paths.end(), [](const PathRestore& p) {
    return p.Outcome == PathRestore::End::Restored || p.Outcome == PathRestore::End::Kept;
  });
  return all ? kRestored : kNotRestored;
}

}  // namespace tardex::archive
