#include "archive/restore_pass.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "archive/atomic_file.hpp"
#include "archive/tape_map.hpp"
#include "formats/shown_text.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"

namespace tardex::archive {

namespace {

// The file is at PATH, `size` bytes of it.
bool WholeAt(const std::string& path, std::uint64_t size) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<std::uint64_t>(st.st_size) == size;
}

// The member's data put at every path of `hits` whole, read from the volume once. The member's
// own name never makes a path: the file goes to the path and nowhere else, under a scratch name
// until it is whole.
void CopyMember(VolumeReader& reader, const Member& member, const std::vector<PathRestore*>& hits,
                const RestoreReport& report) {
  std::vector<std::unique_ptr<AtomicFile>> outs;
  std::vector<PathRestore*> open;
  std::vector<int> fds;
  for (PathRestore* hit : hits) {
    auto out = std::make_unique<AtomicFile>();
    std::string fault;
    if (!out->Open(hit->Path, fault)) {
      report.NotRestored(*hit, fault);
      continue;
    }
    fds.push_back(out->Descriptor());
    outs.push_back(std::move(out));
    open.push_back(hit);
  }
  if (open.empty()) return;
  const std::string about = open.front()->Target.Path + " on volume " + open.front()->Volume + ": ";
  std::uint64_t copied = 0;
  if (!reader.CopyTo(fds, copied)) return report.NotRestored(open, about + reader.Error());
  if (member.SizeKnown && copied != member.Size)
    return report.NotRestored(
        open, about + std::to_string(copied) + " of " + std::to_string(member.Size) + " bytes");
  for (std::size_t i = 0; i < open.size(); ++i) {
    std::string fault;
    if (!outs[i]->Commit(fault))
      report.NotRestored(*open[i], fault);
    else if (!WholeAt(open[i]->Path, copied))
      report.NotRestored(*open[i],
                         open[i]->Path + " is not the file restored: something else stands there now");
    else
      report.Restored(*open[i]);
  }
}

// Each path still looking when the volume ends: its file is not there.
void NotOnVolume(const std::vector<PathRestore*>& pending, const std::string& broken,
                 const RestoreReport& report) {
  for (PathRestore* p : pending)
    report.NotRestored(
        *p, p->Target.Path + " is not on volume " + p->Volume + (broken.empty() ? "" : ": " + broken));
}

}  // namespace

bool Wanted::Matches(const Member& m, std::uint64_t place) const {
  if (ByName)
    return m.Link.empty() && EqualIgnoringCase(WithoutLoneDot(BaseName(m.Path)), WithoutLoneDot(Path));
  return (Place == 0 || place == Place) && m.Path == Path;
}

// One line of what tardex-tape says, names from a volume or the command line shown escaped: a
// raw escape sequence or line end in one would act on the sysop's screen or forge a line.
void RestoreReport::Fault(const std::string& text) const {
  std::fprintf(faults_, "TAPE: %s\n", ShownEscaped(text).c_str());
}

void RestoreReport::Restored(PathRestore& path) const {
  path.Outcome = PathRestore::End::Restored;
  std::fprintf(said_, "restored %s from volume %s\n", ShownEscaped(path.Path).c_str(),
               ShownEscaped(path.Volume).c_str());
}

void RestoreReport::Kept(PathRestore& path) const {
  path.Outcome = PathRestore::End::Kept;
  if (several_) std::fprintf(said_, "kept %s: the file there stays\n", ShownEscaped(path.Path).c_str());
}

void RestoreReport::NotRestored(const std::vector<PathRestore*>& paths, const std::string& why) const {
  Fault(why);
  for (PathRestore* path : paths) {
    path->Outcome = PathRestore::End::NotRestored;
    if (several_)
      std::fprintf(said_, "not restored %s: %s\n", ShownEscaped(path->Path).c_str(),
                   ShownEscaped(why).c_str());
  }
}

void RestoreFromVolume(const VolumeSource& source, const std::vector<PathRestore*>& paths,
                       const RestoreReport& report) {
  const auto reader = ReaderFor(source);
  if (!reader->Open())
    return report.NotRestored(paths, "volume " + paths.front()->Volume + ": " + reader->Error());
  std::vector<PathRestore*> pending = paths;
  Member member;
  std::uint64_t place = 0;
  while (!pending.empty()) {
    const VolumeReader::Step step = reader->Next(member);
    if (step == VolumeReader::Step::End) return NotOnVolume(pending, "", report);
    if (step == VolumeReader::Step::Broken) return NotOnVolume(pending, reader->Error(), report);
    if (step != VolumeReader::Step::Member) continue;
    ++place;
    // Most members are wanted by no path, and pass without a list made for them.
    const auto settles = [&](const PathRestore* p) {
      return p->Target.Matches(member, place) || p->Target.Passed(place);
    };
    if (std::none_of(pending.begin(), pending.end(), settles)) continue;
    std::vector<PathRestore*> hits;
    std::vector<PathRestore*> still;
    for (PathRestore* p : pending) {
      if (p->Target.Matches(member, place))
        hits.push_back(p);
      else if (p->Target.Passed(place))
        report.NotRestored(*p, p->Target.Path + " is not file " + std::to_string(p->Target.Place) +
                                   " of volume " + p->Volume +
                                   " (the volume changed since tardex-index ran)");
      else
        still.push_back(p);
    }
    pending = std::move(still);
    if (!hits.empty()) CopyMember(*reader, member, hits, report);
  }
}

}  // namespace tardex::archive
