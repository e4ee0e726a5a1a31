#include "archive/index_run.hpp"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "archive/entry_runs.hpp"
#include "archive/first_seen_moments.hpp"
#include "archive/progress_line.hpp"
#include "archive/tape_map.hpp"
#include "archive/volume_reader.hpp"
#include "archive/volume_table.hpp"
#include "formats/area_list_entry.hpp"
#include "formats/catalogue_line.hpp"
#include "formats/door_settings.hpp"
#include "formats/first_seen.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"
#include "platform/switch_journal.hpp"
#include "platform/write_fully.hpp"

namespace tardex::archive {

namespace {

constexpr std::size_t kListMax = 1 << 20;  // a FILES.BBS or DESCRIPT.ION longer than this is cut
// The largest size both lines of a file can show.
constexpr std::uint64_t kLargestListedSize = std::min(kLargestCatalogueSize, kLargestListSize);

struct AreaFiles {
  AtomicFile Catalogue, List;
  std::uint64_t Files = 0, Bytes = 0, Volumes = 0;
};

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

// Days since 1970-01-01 as a year, month and day of the Gregorian calendar.
void CivilDate(std::int64_t days, std::int64_t& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t of_era = days - era * 146097;
  const std::int64_t year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const std::int64_t day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t m = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * m + 2) / 5 + 1);
  month = static_cast<int>(m < 10 ? m + 3 : m - 9);
  year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
}

// MM-DD-YY of a time in UTC (a date no calendar can hold is 1980's).
void AppendDosDate(std::string& out, std::int64_t when) {
  constexpr std::int64_t kSpan = std::int64_t{1} << 55;  // far inside what gmtime could convert
  std::int64_t year = 1980;
  int month = 1, day = 1;
  if (when > -kSpan && when < kSpan) {
    CivilDate((when >= 0 ? when : when - 86399) / 86400, year, month, day);
  } else {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    if (::gmtime_r(&t, &tm)) year = tm.tm_year + std::int64_t{1900}, month = tm.tm_mon + 1, day = tm.tm_mday;
  }
  const int yy = static_cast<int>((year % 100 + 100) % 100);
  const char text[8] = {static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10), '-',
                        static_cast<char>('0' + day / 10),   static_cast<char>('0' + day % 10),   '-',
                        static_cast<char>('0' + yy / 10),    static_cast<char>('0' + yy % 10)};
  out.append(text, sizeof text);
}

// What one volume's scan collects besides its files.
struct VolumeScan {
  std::map<std::string, CaptionsByName> FilesBbs, DescriptIon;  // by folder
  std::uint64_t Files = 0;
  bool Skipped = false;
};

// A name a volume holds, kept for the volumes after it: no path, so that it sorts before the
// files of the same name.
Entry NameOnly(const std::string& name) {
  Entry e;
  e.Name = name;
  return e;
}

class Builder {
 public:
  Builder(const IndexOptions& options, const BoardConfig& config, std::vector<std::string>& report)
      : options_(options), config_(config), report_(report), progress_(options.Progress) {
    budget_.Limit = options.SortMemory;
  }

  bool OpenOutputs(const std::string& map_path, const std::string& table_path, std::string& fault) {
    for (int k = 0; k < kAreaCount; ++k) {
      const std::string n = std::to_string(k + 1);
      if (!areas_[k].Catalogue.Open(options_.Output + "/TLIST" + n + ".TXT", fault) ||
          !areas_[k].List.Open(options_.Output + "/AREA" + n + ".LST", fault))
        return false;
    }
    if (!map_.Open(map_path, fault)) return false;
    map_.Write(MapHeader(table_path));
    return moments_.Open(options_.Output + "/" + kFirstSeenFile, fault);
  }

  // Runs in the volume's worker: the volume read as Scan reads it, and what it found written to
  // `result`: its files in order as one run, then what went with them (the report lines, the
  // FILES.BBS and DESCRIPT.ION lists, whether anything was skipped), then where that begins.
  bool ScanInWorker(const VolumeSource& source, int result, WorkerProgress& progress) {
    progress_.ForwardTo(
        [&progress](std::uint64_t files, std::uint64_t bytes) { progress.Report(files, bytes); });
    const std::size_t said = report_.size();
    VolumeScan scan;
    SortBudget budget;
    budget.Limit = options_.SortMemory;
    EntryRuns files(ByNameThenPath, budget, options_.Output);
    Scan(source, scan, files);
    // libarchive says an allocation failed where the limit stopped it: the sysop is told which.
    const std::string no_memory = std::strerror(ENOMEM);
    for (std::size_t i = said; i < report_.size(); ++i)
      if (report_[i].find(no_memory) != std::string::npos) {
        report_.push_back("volume " + source.Volume + ": needs more than its memory limit of " +
                          MemoryText(options_.Limits.Memory) + " (tardex-index --memory)");
        break;
      }
    const std::uint64_t count = files.Count();
    std::uint64_t end = 0;
    std::string fault;
    if (!files.WriteRun(result, end, fault)) return false;
    std::string tail;
    PutNumber(tail, count);
    PutNumber(tail, scan.Files);
    PutNumber(tail, scan.Skipped ? 1 : 0);
    PutNumber(tail, report_.size() - said);
    for (std::size_t i = said; i < report_.size(); ++i) PutText(tail, report_[i]);
    for (const auto* lists : {&scan.FilesBbs, &scan.DescriptIon}) {
      PutNumber(tail, lists->size());
      for (const auto& [folder, captions] : *lists) {
        PutText(tail, folder);
        PutNumber(tail, captions.size());
        for (const auto& [name, caption] : captions) PutText(tail, name), PutText(tail, caption);
      }
    }
    PutNumber(tail, end);
    return WriteFullyAt(result, static_cast<off_t>(end), tail);
  }

  // What a worker reports as it reads, shown on the progress line for the volume waited on.
  void Heard(std::size_t job, std::uint64_t files, std::uint64_t bytes) {
    if (job != waiting_) return;
    files_heard_ = files, bytes_heard_ = bytes;
    progress_.Update(files, bytes);
  }

  // The volume's files are put in order in three sorts, none of them held whole in memory:
  // by their own DOS names (the first of a name on the board keeps it), the others by path (the
  // order their aliases are given in), and those by alias; the two named lots are then merged by
  // name. The names the volumes before it hold go along with the first sort, ahead of its files
  // of the same name (they have no path): every name of the board leads to one file. The
  // volumes are taken in the table's order, whichever worker ended first, so the names and
  // aliases are the same however many are read side by side.
  void AddVolume(const VolumeSource& source, std::size_t job, VolumeWorkers& workers) {
    waiting_ = job;
    files_heard_ = bytes_heard_ = 0;
    progress_.Start(source.Volume);
    WorkerEnd end = workers.Wait(job);
    progress_.Finish(files_heard_, bytes_heard_);
    VolumeScan scan;
    EntryRuns by_own_name(ByNameThenPath, budget_, options_.Output);
    if (end.Ended == WorkerEnd::How::Done) {
      if (!TakeResult(end.Result, scan, by_own_name))
        Skip(source, "what its worker read cannot be read back", scan);
      ::close(end.Result);
    } else {
      Skip(source, end.Why, scan);
    }
    skipped_ = skipped_ || scan.Skipped;

    auto taken = std::make_unique<EntryRuns>(ByNameThenPath, budget_, options_.Output);
    EntryRuns named(ByNameThenPath, budget_, options_.Output, true);
    EntryRuns unnamed(ByPath, budget_, options_.Output);
    std::string last;
    EntryRuns::Merge({&by_own_name, taken_.get()}, [&](Entry& e) {
      if (e.Path.empty()) {  // a name of an earlier volume
        last = e.Name;
        taken->Add(std::move(e));
      } else if (!e.Name.empty() && e.Name != last) {
        last = e.Name;
        book_.Take(NameOf(e));
        taken->Add(NameOnly(e.Name));
        named.Add(std::move(e));
      } else {
        e.Name.clear();
        unnamed.Add(std::move(e));
      }
    });
    // Every own name of the volume is taken before the first alias is given.
    EntryRuns aliased(ByNameThenPath, budget_, options_.Output);
    EntryRuns::Merge({&unnamed}, [&](Entry& e) {
      e.Name = book_.Alias(BaseName(ShownPath(e.Path))).SearchName();
      taken->Add(NameOnly(e.Name));
      aliased.Add(std::move(e));
    });
    taken_ = std::move(taken);

    AreaFiles& area = areas_[source.Area - 1];
    ++area.Volumes;
    EntryRuns::Merge({&named, &aliased}, [&](Entry& e) {
      WriteEntry(source, area, e, CaptionFor(scan, e));
      area.Files += 1;
      area.Bytes += e.Size;
    });
    for (const EntryRuns* runs : {&by_own_name, &named, &unnamed, &aliased, taken_.get()})
      if (runs->Failed() && fault_.empty()) fault_ = runs->Fault();
  }

  bool Commit(std::string& fault) {
    if (!fault_.empty()) {
      fault = fault_;
      return false;
    }
    if (!moments_.Finish(report_, skipped_, fault)) return false;
    std::vector<AtomicFile*> files;
    for (AreaFiles& area : areas_) files.insert(files.end(), {&area.Catalogue, &area.List});
    files.push_back(&map_);
    files.push_back(&moments_.File());
    return AtomicFile::CommitTogether(files, fault);
  }

  void Summarise(std::vector<std::string>& summary) const {
    for (int k = 0; k < kAreaCount; ++k) {
      const AreaFiles& a = areas_[k];
      summary.push_back("area " + std::to_string(k + 1) + ": " + GroupedNumber(a.Files) +
                        (a.Files == 1 ? " file, " : " files, ") + GroupedNumber(a.Bytes) + " bytes from " +
                        GroupedNumber(a.Volumes) + (a.Volumes == 1 ? " volume" : " volumes"));
    }
  }

  bool Skipped() const { return skipped_; }

 private:
  // A worker's result back: the run of its files taken as is, the rest into `scan` and the report.
  bool TakeResult(int result, VolumeScan& scan, EntryRuns& files) {
    struct stat st {};
    if (::fstat(result, &st) != 0 || st.st_size < 8) return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::string last(8, '\0');
    if (::pread(result, last.data(), 8, static_cast<off_t>(size - 8)) != 8) return false;
    std::string_view in = last;
    std::uint64_t end = 0;
    if (!TakeNumber(in, end) || end > size - 8) return false;
    std::string tail(static_cast<std::size_t>(size - 8 - end), '\0');
    if (!tail.empty() && ::pread(result, tail.data(), tail.size(), static_cast<off_t>(end)) !=
                             static_cast<ssize_t>(tail.size()))
      return false;
    in = tail;
    std::uint64_t count = 0, skipped = 0, lines = 0;
    if (!TakeNumber(in, count) || !TakeNumber(in, scan.Files) || !TakeNumber(in, skipped) ||
        !TakeNumber(in, lines))
      return false;
    scan.Skipped = skipped != 0;
    for (std::string line; lines > 0; --lines) {
      if (!TakeText(in, line)) return false;
      report_.push_back(line);
    }
    for (auto* lists : {&scan.FilesBbs, &scan.DescriptIon}) {
      std::uint64_t folders = 0;
      if (!TakeNumber(in, folders)) return false;
      for (std::string folder, name, caption; folders > 0; --folders) {
        std::uint64_t n = 0;
        if (!TakeText(in, folder) || !TakeNumber(in, n)) return false;
        CaptionsByName& captions = (*lists)[folder];
        for (; n > 0; --n) {
          if (!TakeText(in, name) || !TakeText(in, caption)) return false;
          captions[name] = caption;
        }
      }
    }
    files.AdoptRun(result, end, count);
    return !files.Failed();
  }

  static DosName NameOf(const Entry& e) {
    const auto dot = e.Name.find('.');
    return DosName{e.Name.substr(0, dot), dot == std::string::npos ? "" : e.Name.substr(dot + 1)};
  }

  void Skip(const VolumeSource& source, const std::string& what, VolumeScan& scan) {
    report_.push_back("volume " + source.Volume + ": " + what + " (skipped)");
    scan.Skipped = true;
  }

  void Scan(const VolumeSource& source, VolumeScan& scan, EntryRuns& files) {
    const auto opened = ReaderFor(source);
    VolumeReader& reader = *opened;
    progress_.Start(source.Volume);
    if (!reader.Open()) {
      Skip(source, reader.Error(), scan);
      return;
    }
    // Hard links wait for the files they link to: see ResolveLinks.
    EntryRuns links(ByData, budget_, options_.Output);
    Member member;
    std::uint64_t place = 0;  // every member Next gives is counted, as the tape utility counts them
    bool named = false;       // a member was named, skipped or not
    while (true) {
      const VolumeReader::Step step = reader.Next(member);
      if (step == VolumeReader::Step::End) break;
      if (step == VolumeReader::Step::Broken) {
        Skip(source, "cannot be read past " + GroupedNumber(scan.Files) + " files: " + reader.Error(), scan);
        named = true;
        break;
      }
      named = true;
      if (step == VolumeReader::Step::Unreadable) {
        Skip(source, (member.Path.empty() ? "a file" : ShownPath(member.Path)) + ": " + reader.Error(), scan);
        continue;
      }
      TakeMember(source, reader, member, place++, scan, member.Link.empty() ? files : links);
      progress_.Update(scan.Files, reader.BytesRead());
    }
    if (!named) Skip(source, "holds no files", scan);
    if (links.Count() > 0) ResolveLinks(source, scan, files, links);
    progress_.Finish(scan.Files, reader.BytesRead());
  }

  // Files and hard links by the path of the data they hold, and by place on the volume.
  static const std::string& DataPath(const Entry& e) { return e.Link.empty() ? e.Path : e.Link; }
  static bool ByData(const Entry& a, const Entry& b) {
    if (const int c = DataPath(a).compare(DataPath(b)); c != 0) return c < 0;
    return a.Place < b.Place;
  }

  // A hard link is catalogued with the size of the file it links to, the copy of that path
  // last before it on the volume, and the tape utility restores that copy's data. The volume's
  // files are put in order of path for it, and back in their own order after.
  void ResolveLinks(const VolumeSource& source, VolumeScan& scan, EntryRuns& files, EntryRuns& links) {
    EntryRuns by_data(ByData, budget_, options_.Output);
    EntryRuns::Merge({&files}, [&](Entry& e) { by_data.Add(std::move(e)); });
    struct Copy {
      std::string Path;
      std::uint64_t Size = 0, Place = 0;
    };
    std::optional<Copy> last;  // the file before, in this order
    EntryRuns::Merge({&by_data, &links}, [&](Entry& e) {
      if (e.Link.empty()) {
        last = Copy{e.Path, e.Size, e.Place};
        files.Add(std::move(e));
        return;
      }
      if (!last || last->Path != e.Link) {
        Skip(source, ShownPath(e.Path) + ": a hard link to " + ShownPath(e.Link) + ", which is no file of the volume",
             scan);
        --scan.Files;
        return;
      }
      e.Size = last->Size;
      e.LinkPlace = last->Place;
      files.Add(std::move(e));
    });
    for (const EntryRuns* runs : {&by_data, &links})
      if (runs->Failed() && fault_.empty()) fault_ = runs->Fault();
  }

  void TakeMember(const VolumeSource& source, VolumeReader& reader, const Member& member, std::uint64_t place,
                  VolumeScan& scan, EntryRuns& files) {
    const std::string path = ShownPath(member.Path);
    const std::string base = BaseName(path);
    const std::string name = UpperCase(base);
    if (name == "FILES.BBS" || name == "DESCRIPT.ION") {
      std::string text;
      if (reader.ReadSome(text, kListMax) && reader.Finish(options_.Verify)) {
        auto& lists = name == "FILES.BBS" ? scan.FilesBbs : scan.DescriptIon;
        lists[FolderName(path)] = name == "FILES.BBS" ? ParseFilesBbs(text) : ParseDescriptIon(text);
      } else {
        Skip(source, path + ": " + reader.Error(), scan);
      }
      return;
    }
    auto too_big = [&](std::uint64_t size) {
      if (size <= kLargestListedSize) return false;
      Skip(source, path + ": " + GroupedNumber(size) + " bytes, more than a list's size column holds", scan);
      return true;
    };
    if (member.SizeKnown && too_big(member.Size)) return;
    Entry entry;
    if (MayHoldCaption(name) && member.Link.empty()) {
      // Only the description it gives is kept, never the raw file.
      if (const auto inner = reader.InnerCaption()) entry.Inner = CaptionText(*inner);
    }
    // A file whose header gives no size is read whole to learn it.
    if (!reader.Finish(options_.Verify || !member.SizeKnown)) {
      Skip(source, path + ": " + reader.Error(), scan);
      return;
    }
    const std::uint64_t size = member.SizeKnown ? member.Size : reader.DataRead();
    if (!member.SizeKnown && too_big(size)) return;
    if (base.empty()) return;
    DosName own;
    if (AsDosName(base, own)) entry.Name = own.SearchName();
    entry.Path = member.Path;
    entry.Size = size;
    entry.ModTime = member.ModTime;
    entry.Place = place;
    entry.Link = member.Link;
    ++scan.Files;
    files.Add(std::move(entry));
  }

  std::string CaptionFor(const VolumeScan& scan, const Entry& file) const {
    if (!scan.FilesBbs.empty() || !scan.DescriptIon.empty()) {
      const std::string path = ShownPath(file.Path);
      const std::string key = UpperCase(BaseName(path));
      for (const auto* lists : {&scan.FilesBbs, &scan.DescriptIon}) {
        const auto folder = lists->find(FolderName(path));
        if (folder == lists->end()) continue;
        auto found = folder->second.find(key);
        if (found == folder->second.end()) found = folder->second.find(NameOf(file).Text());
        if (found != folder->second.end()) {
          std::string caption = CaptionText(found->second);
          if (!caption.empty()) return caption;
        }
      }
    }
    if (!file.Inner.empty()) return file.Inner;
    return PlainCaption(BaseName(ShownPath(file.Path)), file.Size);
  }

  void WriteEntry(const VolumeSource& source, AreaFiles& area, const Entry& file,
                  const std::string& caption) {
    const DosName name = NameOf(file);
    const std::string text = name.Text();
    const std::string path = ShownPath(file.Path);
    const std::string shown = path != text ? NameInCp437(path) : path;
    std::string date;
    AppendDosDate(date, file.ModTime);
    const auto lines = WrapCaption(caption, kListCaption.Width(), config_.RbbsLists ? 1 : 2);
    const std::string_view first = lines.size() > 0 ? std::string_view(lines[0]) : std::string_view();
    const std::string_view second = lines.size() > 1 ? std::string_view(lines[1]) : std::string_view();
    // The size was held to both size columns when the file was taken, and the name is a DOS name:
    // a line that cannot hold them is a fault of this program, and the lists are not committed.
    const auto unfit = [&] {
      if (fault_.empty()) fault_ = path + ": the catalogue's or the list's columns cannot hold its line";
    };
    std::string& out = line_;
    out.clear();
    if (!AppendCatalogueLine(out, {.Stem = name.Stem,
                                   .Extension = name.Ext,
                                   .Size = file.Size,
                                   .Date = date,
                                   .Volume = source.Volume,
                                   .OwnName = path != text ? std::string_view(shown) : std::string_view()}))
      return unfit();
    area.Catalogue.Write(out);
    out.clear();
    if (!AppendListEntry(out, {.Name = text,
                               .Size = file.Size,
                               .Date = date,
                               .Caption = first,
                               .MoreCaption = second,
                               .Volume = source.Volume,
                               .OwnName = shown,
                               .OneLine = config_.RbbsLists}))
      return unfit();
    area.List.Write(out);
    // The map names the copy whose data the line shows: its path and its place on the volume.
    const bool link = !file.Link.empty();
    map_.Write(MapLine({config_.AreaVolumes[source.Area - 1], text, source.Volume, link ? file.Link : file.Path,
                        (link ? file.LinkPlace : file.Place) + 1}));
    moments_.Add(source.Area, text, source.Volume, file);
  }

  const IndexOptions& options_;
  const BoardConfig& config_;
  std::vector<std::string>& report_;
  ProgressLine progress_;
  std::array<AreaFiles, kAreaCount> areas_;  // area 1's first
  AtomicFile map_;
  FirstSeenMoments moments_{options_.Now ? options_.Now : static_cast<std::int64_t>(std::time(nullptr)),
                            options_.SortMemory, options_.Output};
  AliasBook book_;
  SortBudget budget_;
  // The names every volume so far holds, in order: the files' own names and their aliases.
  std::unique_ptr<EntryRuns> taken_ = std::make_unique<EntryRuns>(ByNameThenPath, budget_, options_.Output);
  std::string line_;
  std::size_t waiting_ = 0;  // the job whose volume is taken next
  std::uint64_t files_heard_ = 0, bytes_heard_ = 0;
  std::string fault_;  // a sort that lost its scratch file, or a line too wide: nothing may be committed
  bool skipped_ = false;
};

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (!::getcwd(here, sizeof here)) return path;
  return std::string(here) + "/" + path;
}

// Up to Jobs workers read ahead of the volume being taken.
void ReadVolumes(const IndexOptions& options, const std::vector<VolumeSource>& volumes, Builder& builder) {
  const std::size_t jobs = options.Jobs ? options.Jobs : UsableCores();
  VolumeWorkers workers(options.Limits, options.Output,
                        [&builder](std::size_t job, std::uint64_t files, std::uint64_t bytes) {
                          builder.Heard(job, files, bytes);
                        });
  // Tapes are read one at a time: their load commands share the drive and the changer.
  auto tape = [](const VolumeSource& v) { return v.Kind == VolumeKind::TapeDevice; };
  std::size_t started = 0;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    for (; started < volumes.size() && started < i + jobs; ++started) {
      if (tape(volumes[started]) && std::any_of(volumes.begin() + static_cast<std::ptrdiff_t>(i),
                                                volumes.begin() + static_cast<std::ptrdiff_t>(started), tape))
        break;
      const VolumeSource* source = &volumes[started];
      workers.Start(started, [&builder, source](int result, WorkerProgress& progress) {
        return builder.ScanInWorker(*source, result, progress);
      });
    }
    builder.AddVolume(volumes[i], i, workers);
  }
}

}  // namespace

unsigned UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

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
  const VolumeTable table = ParseVolumeTable(*content, FolderOf(table_path));
  for (const TableFault& f : table.Faults)
    report.push_back(options.Table + " line " + std::to_string(f.Line) + ": " + f.Text);
  if (!table.Faults.empty()) return kIndexFailed;

  const std::string map_path = options.Map.empty() ? config->TapeDir + "/tardex.map" : options.Map;
  // A switch a killed run left is finished first, then what killed runs left behind goes.
  AtomicFile::NameScratchFiles("index");
  for (const std::string& folder : {options.Output, FolderOf(LinkTarget(map_path))}) {
    if (!SettleSwitch(folder, fault)) {
      report.push_back(fault);
      return kIndexFailed;
    }
    AtomicFile::RemoveLeftScratch(folder);
  }
  auto builder = std::make_unique<Builder>(options, *config, report);
  if (!builder->OpenOutputs(map_path, table_path, fault)) {
    report.push_back(fault);
    return kIndexFailed;
  }
  ReadVolumes(options, table.Volumes, *builder);
  if (!builder->Commit(fault)) {
    report.push_back(fault);
    return kIndexFailed;
  }
  builder->Summarise(summary);
  return builder->Skipped() ? kIndexSkipped : kIndexDone;
}

}  // namespace tardex::archive
