#include "archive/index_run.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>

#include "archive/atomic_file.hpp"
#include "archive/board_config.hpp"
#include "archive/captions.hpp"
#include "archive/dos_names.hpp"
#include "archive/progress_line.hpp"
#include "archive/tape_map.hpp"
#include "archive/volume_reader.hpp"
#include "archive/volume_table.hpp"
#include "formats/letter_case.hpp"
#include "platform/file_names.hpp"

namespace tardex::archive {

namespace {

constexpr std::size_t kListMax = 1 << 20;  // a FILES.BBS or DESCRIPT.ION longer than this is cut
constexpr std::size_t kCaptionWidth = 40;  // columns 39-78 of a list line

struct Listed {
  Member File;
  std::optional<std::string> Inner;  // the FILE_ID.DIZ inside it
  DosName Name;
};

struct AreaFiles {
  AtomicFile Catalogue, List;
  std::uint64_t Files = 0, Bytes = 0, Volumes = 0;
};

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The name as the sysop reads it: without the "./" or "/" tar may put in front.
std::string ShownPath(std::string path) {
  while (path.rfind("./", 0) == 0) path.erase(0, 2);
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  return path;
}

bool MayHoldCaption(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = UpperCase(name.substr(dot + 1));
  return ext == "ZIP" || ext == "LZH" || ext == "LHA" || ext == "7Z" || ext == "RAR" || ext == "ARJ";
}

std::string DosDate(std::int64_t when) {
  const std::time_t t = static_cast<std::time_t>(when);
  std::tm tm{};
  if (!::gmtime_r(&t, &tm)) return "01-01-80";
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", tm.tm_mon + 1, tm.tm_mday,
                (tm.tm_year % 100 + 100) % 100);
  return text;
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Everything one volume's scan collects.
struct VolumeScan {
  std::vector<Listed> Files;
  std::map<std::string, CaptionsByName> FilesBbs, DescriptIon;  // by folder
  bool Skipped = false;
};

class Builder {
 public:
  Builder(const IndexOptions& options, const BoardConfig& config, std::vector<std::string>& report)
      : options_(options), config_(config), report_(report), progress_(options.Progress) {}

  bool OpenOutputs(const std::string& map_path, const std::string& table_path, std::string& fault) {
    for (int k = 0; k < 4; ++k) {
      const std::string n = std::to_string(k + 1);
      if (!areas_[k].Catalogue.Open(options_.Output + "/TLIST" + n + ".TXT", fault) ||
          !areas_[k].List.Open(options_.Output + "/AREA" + n + ".LST", fault))
        return false;
    }
    if (!map_.Open(map_path, fault)) return false;
    map_.Write(MapHeader(table_path));
    return true;
  }

  void AddVolume(const VolumeSource& source) {
    VolumeScan scan;
    Scan(source, scan);
    skipped_ = skipped_ || scan.Skipped;
    NameFiles(scan.Files);
    // Sorted by the name the caller sees, through keys made once.
    std::vector<std::pair<std::string, const Listed*>> order;
    order.reserve(scan.Files.size());
    for (const Listed& file : scan.Files) order.emplace_back(file.Name.SearchName(), &file);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second->File.Path < b.second->File.Path;
    });
    AreaFiles& area = areas_[source.Area - 1];
    ++area.Volumes;
    for (const auto& [key, file] : order) {
      WriteEntry(source, area, *file, CaptionFor(scan, *file));
      area.Files += 1;
      area.Bytes += file->File.Size;
    }
  }

  bool Commit(std::string& fault) {
    for (AreaFiles& area : areas_)
      if (!area.Catalogue.Commit(fault) || !area.List.Commit(fault)) return false;
    return map_.Commit(fault);
  }

  void Summarise(std::vector<std::string>& summary) const {
    for (int k = 0; k < 4; ++k) {
      const AreaFiles& a = areas_[k];
      summary.push_back("area " + std::to_string(k + 1) + ": " + GroupedNumber(a.Files) +
                        (a.Files == 1 ? " file, " : " files, ") + GroupedNumber(a.Bytes) + " bytes from " +
                        GroupedNumber(a.Volumes) + (a.Volumes == 1 ? " volume" : " volumes"));
    }
  }

  bool Skipped() const { return skipped_; }

 private:
  void Skip(const VolumeSource& source, const std::string& what, VolumeScan& scan) {
    report_.push_back("volume " + source.Volume + ": " + what + " (skipped)");
    scan.Skipped = true;
  }

  void Scan(const VolumeSource& source, VolumeScan& scan) {
    VolumeReader reader(source);
    progress_.Start(source.Volume);
    if (!reader.Open()) {
      Skip(source, reader.Error(), scan);
      return;
    }
    Member member;
    while (true) {
      const VolumeReader::Step step = reader.Next(member);
      if (step == VolumeReader::Step::End) break;
      if (step == VolumeReader::Step::Broken) {
        Skip(source, "cannot be read past " + GroupedNumber(scan.Files.size()) + " files: " + reader.Error(),
             scan);
        break;
      }
      if (step == VolumeReader::Step::Unreadable) {
        Skip(source, ShownPath(member.Path) + ": " + reader.Error(), scan);
        continue;
      }
      TakeMember(source, reader, member, scan);
      progress_.Update(scan.Files.size(), reader.BytesRead());
    }
    progress_.Finish(scan.Files.size(), reader.BytesRead());
  }

  void TakeMember(const VolumeSource& source, VolumeReader& reader, const Member& member, VolumeScan& scan) {
    const std::string path = ShownPath(member.Path);
    const std::string name = UpperCase(BaseName(path));
    if (name == "FILES.BBS" || name == "DESCRIPT.ION") {
      std::string text;
      if (reader.ReadSome(text, kListMax) && reader.Finish()) {
        auto& lists = name == "FILES.BBS" ? scan.FilesBbs : scan.DescriptIon;
        lists[FolderName(path)] = name == "FILES.BBS" ? ParseFilesBbs(text) : ParseDescriptIon(text);
      } else {
        Skip(source, path + ": " + reader.Error(), scan);
      }
      return;
    }
    Listed listed{member, std::nullopt, {}};
    if (MayHoldCaption(name)) listed.Inner = reader.InnerCaption();
    if (!reader.Finish()) {
      Skip(source, path + ": " + reader.Error(), scan);
      return;
    }
    if (BaseName(path).empty()) return;
    scan.Files.push_back(std::move(listed));
  }

  // A file keeps its DOS name unless a file of the same volume before it (in name order) has it;
  // every other file gets an alias no file of the board has yet. Volumes later in the table never
  // change the names of those before them.
  void NameFiles(std::vector<Listed>& files) {
    std::vector<Listed*> by_path;
    by_path.reserve(files.size());
    for (Listed& file : files) by_path.push_back(&file);
    std::sort(by_path.begin(), by_path.end(),
              [](const Listed* a, const Listed* b) { return a->File.Path < b->File.Path; });
    std::vector<Listed*> aliased;
    AliasBook volume_names;
    for (Listed* file : by_path) {
      if (AsDosName(BaseName(ShownPath(file->File.Path)), file->Name) && !volume_names.Taken(file->Name)) {
        volume_names.Take(file->Name);
        book_.Take(file->Name);
      } else {
        aliased.push_back(file);
      }
    }
    for (Listed* file : aliased) file->Name = book_.Alias(BaseName(ShownPath(file->File.Path)));
  }

  std::string CaptionFor(const VolumeScan& scan, const Listed& file) const {
    const std::string path = ShownPath(file.File.Path);
    const std::string key = UpperCase(BaseName(path));
    for (const auto* lists : {&scan.FilesBbs, &scan.DescriptIon}) {
      const auto folder = lists->find(FolderName(path));
      if (folder == lists->end()) continue;
      auto found = folder->second.find(key);
      if (found == folder->second.end()) found = folder->second.find(file.Name.Text());
      if (found != folder->second.end() && !CaptionText(found->second).empty())
        return CaptionText(found->second);
    }
    if (file.Inner && !CaptionText(*file.Inner).empty()) return CaptionText(*file.Inner);
    return PlainCaption(BaseName(path), file.File.Size);
  }

  void WriteEntry(const VolumeSource& source, AreaFiles& area, const Listed& file,
                  const std::string& caption) {
    const std::string path = ShownPath(file.File.Path);
    const std::string size = std::to_string(file.File.Size);
    const std::string date = DosDate(file.File.ModTime);
    // The catalogue: name 1-8, extension 10-12, size 13-23, then the date, the volume and, where
    // the caller's name is not the file's own, the file's own name.
    std::string line = Padded(file.Name.Stem, 8) + " " + Padded(file.Name.Ext, 3) + RightAligned(size, 11) +
                       "  " + date + "  vol " + source.Volume;
    if (path != file.Name.Text()) line += "  " + NameInCp437(path);
    area.Catalogue.Write(line + "\r\n");
    // The list: name in 1-14, size in 19-28, date in 29-36, the caption from 39 on; its second
    // line under it from 39; a third line the door does not show, naming the volume and file.
    const auto lines = WrapCaption(caption, kCaptionWidth, config_.RbbsLists ? 1 : 2);
    const std::string first = Padded(file.Name.Text(), 18) + RightAligned(size, 10) + date + "  " +
                              (lines.empty() ? std::string() : lines[0]);
    area.List.Write(WithoutTrailingBlanks(first) + "\r\n");
    if (!config_.RbbsLists) {
      area.List.Write(lines.size() > 1 ? std::string(36, ' ') + "| " + lines[1] + "\r\n" : "\r\n");
      area.List.Write("    Volume " + source.Volume + ": " + NameInCp437(path) + "\r\n");
    }
    map_.Write(
        MapLine({config_.AreaVolumes[source.Area - 1], file.Name.Text(), source.Volume, file.File.Path}));
  }

  const IndexOptions& options_;
  const BoardConfig& config_;
  std::vector<std::string>& report_;
  ProgressLine progress_;
  std::array<AreaFiles, 4> areas_;
  AtomicFile map_;
  AliasBook book_;
  bool skipped_ = false;
};

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (!::getcwd(here, sizeof here)) return path;
  return std::string(here) + "/" + path;
}

}  // namespace

int RunIndex(const IndexOptions& options, std::vector<std::string>& summary,
             std::vector<std::string>& report) {
  std::string fault;
  const auto config = ReadBoardConfig(options.Config, fault);
  if (!config) {
    report.push_back(fault);
    return kIndexFailed;
  }
  const auto content = ReadWholeFile(options.Table);
  if (!content) {
    report.push_back(options.Table + ": " + std::strerror(errno));
    return kIndexFailed;
  }
  const std::string table_path = AbsolutePath(options.Table);
  const VolumeTable table = ParseVolumeTable(*content, table_path.substr(0, table_path.rfind('/')));
  for (const TableFault& f : table.Faults)
    report.push_back(options.Table + " line " + std::to_string(f.Line) + ": " + f.Text);
  if (!table.Faults.empty()) return kIndexFailed;

  const std::string map_path = options.Map.empty() ? config->TapeDir + "/tardex.map" : options.Map;
  auto builder = std::make_unique<Builder>(options, *config, report);
  if (!builder->OpenOutputs(map_path, table_path, fault)) {
    report.push_back(fault);
    return kIndexFailed;
  }
  for (const VolumeSource& source : table.Volumes) builder->AddVolume(source);
  if (!builder->Commit(fault)) {
    report.push_back(fault);
    return kIndexFailed;
  }
  builder->Summarise(summary);
  return builder->Skipped() ? kIndexSkipped : kIndexDone;
}

}  // namespace tardex::archive
