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
#include "formats/shown_text.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"

namespace tardex::archive {

namespace {

// One line of what tardex-tape says, names from a volume or the command line shown escaped: a
// raw escape sequence or line end in one would act on the sysop's screen or forge a line.
void Say(std::FILE* to, const std::string& text) {
  std::fprintf(to, "TAPE: %s\n", ShownEscaped(text).c_str());
}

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

// The file is at PATH, `size` bytes of it.
bool WholeAt(const std::string& path, std::uint64_t size) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == size;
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

// The member to look for: the map's copy (its path at its place among the volume's files; at no
// place, from an older map, the first copy of the path), or, for a file the map does not list (a
// catalogue line the sysop wrote himself), the first file on the volume whose own name is the
// name asked for. A folder holds a path once: its files are found by path alone.
struct Wanted {
  std::string Path;
  bool ByName = false;
  std::uint64_t Place = 0;
  bool Matches(const archive::Member& m, std::uint64_t place) const {
    if (ByName) return m.Link.empty() && EqualIgnoringCase(WithoutLoneDot(BaseName(m.Path)), WithoutLoneDot(Path));
    return m.Path == Path && (Place == 0 || place == Place);
  }
  // Past the place, the copy is not on the volume.
  bool Passed(std::uint64_t place) const { return !ByName && Place != 0 && place >= Place; }
};

std::optional<VolumeTable> ReadTable(const std::string& path, std::FILE* faults) {
  const auto content = ReadWholeFile(path);
  if (!content) {
    Say(faults, "the volumes table " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  VolumeTable table = ParseVolumeTable(*content, FolderOf(path));
  for (const TableFault& f : table.Faults)
    Say(faults, path + " line " + std::to_string(f.Line) + ": " + f.Text);
  return table;
}

// Where the file asked for is: the volume of the table that holds it and the member to look for.
struct Located {
  VolumeSource Source;
  std::string Volume;  // as the map or the door names it
  Wanted Target;
};

// Finds `name` in the map and its volume in the table the map was made from.
std::optional<Located> Locate(const RestoreRequest& request, const std::string& name, std::FILE* faults) {
  const auto lookup = LookUpMap(request.Map, request.Volume, name);
  if (!lookup) {
    Say(faults, "the map " + request.Map + ": " + std::strerror(errno) + " (run tardex-index)");
    return std::nullopt;
  }
  const auto table = ReadTable(lookup->Table, faults);
  if (!table) return std::nullopt;
  Located found{{}, request.Volume, Wanted{name, true}};
  if (lookup->Entry) {
    found.Target = Wanted{lookup->Entry->Member, false, lookup->Entry->Place};
    found.Volume = lookup->Entry->Volume;
  }
  const VolumeSource* source = FindVolume(*table, found.Volume);
  if (!source) {
    Say(faults, "volume " + found.Volume + " is not in " + lookup->Table);
    return std::nullopt;
  }
  found.Source = *source;
  if (source->Kind == VolumeKind::Folder) {
    if (!found.Target.ByName && !SafeMemberPath(found.Target.Path)) {
      Say(faults, found.Target.Path + " is no file of volume " + found.Volume);
      return std::nullopt;
    }
    found.Target.Place = 0;
  }
  return found;
}

// Whether the file may be written at PATH: never over a folder, over a file only when the answer
// says so. nullopt: it may; else the exit status.
std::optional<int> ClearPath(const std::string& path, std::FILE* answers, std::FILE* said,
                             std::FILE* faults) {
  if (const auto there = NoFileAt(path)) {
    Say(faults, path + " is " + *there + ", not a file: nothing restored");
    return kNotRestored;
  }
  std::error_code ec;
  std::filesystem::create_directories(FolderOf(path), ec);
  if (Exists(path) && !MayReplace(path, answers, said)) return kRestored;
  return std::nullopt;
}

// Reads the volume up to the member wanted; false, said, when it is not there.
bool FindMember(VolumeReader& reader, const Located& at, Member& member, std::FILE* faults) {
  const Wanted& wanted = at.Target;
  std::uint64_t place = 0;
  while (true) {
    const VolumeReader::Step step = reader.Next(member);
    if (step == VolumeReader::Step::End || step == VolumeReader::Step::Broken) {
      Say(faults, wanted.Path + " is not on volume " + at.Volume +
                      (step == VolumeReader::Step::Broken ? ": " + reader.Error() : std::string()));
      return false;
    }
    if (step != VolumeReader::Step::Member) continue;
    ++place;
    if (wanted.Matches(member, place)) return true;
    if (wanted.Passed(place)) {
      Say(faults, wanted.Path + " is not file " + std::to_string(wanted.Place) + " of volume " + at.Volume +
                      " (the volume changed since tardex-index ran)");
      return false;
    }
  }
}

// The member's data put at PATH whole. The member's own name never makes the path: the file goes
// to PATH and nowhere else, under a scratch name until it is whole.
bool CopyMember(VolumeReader& reader, const Member& member, const Located& at, const std::string& path,
                std::FILE* faults) {
  AtomicFile out;
  std::string fault;
  if (!out.Open(path, fault)) {
    Say(faults, fault);
    return false;
  }
  std::uint64_t copied = 0;
  const std::string& name = at.Target.Path;
  if (!reader.CopyTo(out.Descriptor(), copied)) {
    Say(faults, name + " on volume " + at.Volume + ": " + reader.Error());
    return false;
  }
  if (member.SizeKnown && copied != member.Size) {
    Say(faults, name + " on volume " + at.Volume + ": " + std::to_string(copied) + " of " +
                    std::to_string(member.Size) + " bytes");
    return false;
  }
  if (!out.Commit(fault)) {
    Say(faults, fault);
    return false;
  }
  if (!WholeAt(path, copied)) {
    Say(faults, path + " is not the file restored: something else stands there now");
    return false;
  }
  return true;
}

}  // namespace

int RunRestore(const RestoreRequest& request, std::FILE* answers, std::FILE* said, std::FILE* faults) {
  const std::string name = BaseName(request.Path);
  if (name.empty() || name == "." || name == "..") {
    Say(faults, request.Path + " names no file");
    return kBadRestoreCommand;
  }
  const auto located = Locate(request, name, faults);
  if (!located) return kNotRestored;
  if (const auto status = ClearPath(request.Path, answers, said, faults)) return *status;

  const auto reader = ReaderFor(located->Source);
  if (!reader->Open()) {
    Say(faults, "volume " + located->Volume + ": " + reader->Error());
    return kNotRestored;
  }
  Member member;
  if (!FindMember(*reader, *located, member, faults) ||
      !CopyMember(*reader, member, *located, request.Path, faults))
    return kNotRestored;
  std::fprintf(said, "restored %s from volume %s\n", ShownEscaped(request.Path).c_str(),
               ShownEscaped(located->Volume).c_str());
  return kRestored;
}

}  // namespace tardex::archive
