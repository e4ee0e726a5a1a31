#include "archive/first_seen_moments.hpp"

#include <algorithm>

#include "formats/first_seen.hpp"

namespace tardex::archive {

namespace {

// A line held in the sort as an Entry: Path is the volume and the path on it (a NUL between,
// which no name holds), Size and ModTime the file's, Place the line's place in the catalogue
// from 1 (0 for a line of the previous file, so that it comes before this run's lines of the
// same file), LinkPlace the moment, Name the 8.3 name and Inner the area.
std::string FileKey(const std::string& volume, const std::string& path) { return volume + '\0' + path; }

bool ByFile(const Entry& a, const Entry& b) {
  if (const int c = a.Path.compare(b.Path); c != 0) return c < 0;
  if (a.Size != b.Size) return a.Size < b.Size;
  if (a.ModTime != b.ModTime) return a.ModTime < b.ModTime;
  return a.Place < b.Place;
}

bool ByCatalogue(const Entry& a, const Entry& b) { return a.Place < b.Place; }

bool SameFile(const Entry& a, const Entry& b) {
  return a.Path == b.Path && a.Size == b.Size && a.ModTime == b.ModTime;
}

std::int64_t MomentOf(const Entry& e) { return static_cast<std::int64_t>(e.LinkPlace); }

FirstSeen LineOf(const Entry& e) {
  FirstSeen line;
  line.Area = e.Inner.empty() ? 0 : e.Inner[0] - '0';
  line.Name = e.Name;
  line.Moment = MomentOf(e);
  const auto nul = e.Path.find('\0');
  line.Volume = e.Path.substr(0, nul);
  line.Path = e.Path.substr(nul + 1);
  line.Size = e.Size;
  line.Date = e.ModTime;
  return line;
}

}  // namespace

FirstSeenMoments::FirstSeenMoments(std::int64_t now, std::size_t memory, std::string folder)
    : now_(now),
      budgets_{{memory, 0}, {memory, 0}, {memory, 0}},
      folder_(std::move(folder)),
      lines_(ByFile, budgets_[0], folder_) {}

bool FirstSeenMoments::Open(const std::string& path, std::string& fault) {
  path_ = path;
  if (!file_.Open(path, fault)) return false;
  file_.Write(FirstSeenHeader());
  return true;
}

void FirstSeenMoments::Add(int area, const std::string& name, const std::string& volume, const Entry& file) {
  Entry e;
  e.Name = name;
  e.Inner.assign(1, static_cast<char>('0' + area));
  e.Path = FileKey(volume, file.Path);
  e.Size = file.Size;
  e.ModTime = file.ModTime;
  e.Place = ++added_;
  lines_.Add(std::move(e));
}

bool FirstSeenMoments::Finish(std::vector<std::string>& report, bool& incomplete, std::string& fault) {
  EntryRuns previous(ByFile, budgets_[1], folder_);
  FirstSeenReader reader(path_);
  const bool known = reader.Opened() == FirstSeenReader::State::Open;
  for (FirstSeen line; reader.Next(line);) {
    Entry e;
    e.Path = FileKey(line.Volume, line.Path);
    e.Size = line.Size;
    e.ModTime = line.Date;
    e.LinkPlace = static_cast<std::uint64_t>(line.Moment);
    previous.Add(std::move(e));
  }
  if (reader.Opened() != FirstSeenReader::State::Missing && !reader.Error().empty()) {
    report.push_back(reader.Error() + (known ? "; the files past it are taken as first seen now"
                                             : "; every file is taken as first seen on its own date"));
    incomplete = true;
  }
  if (reader.PassedOver() > 0) {
    report.push_back(path_ + ": " + std::to_string(reader.PassedOver()) +
                     (reader.PassedOver() == 1 ? " line" : " lines") +
                     " of no file passed over; their files are taken as first seen now");
    incomplete = true;
  }

  // The previous file's line of a file comes just before this run's lines of it; of two previous
  // lines of one file (a sysop's edit) the earlier moment holds.
  EntryRuns in_order(ByCatalogue, budgets_[2], folder_);
  Entry seen;
  bool have_seen = false;
  EntryRuns::Merge({&lines_, &previous}, [&](Entry& e) {
    if (e.Place == 0) {
      if (have_seen && SameFile(seen, e)) {
        seen.LinkPlace = static_cast<std::uint64_t>(std::min(MomentOf(seen), MomentOf(e)));
      } else {
        seen = std::move(e);
        have_seen = true;
      }
      return;
    }
    std::int64_t moment = now_;
    if (have_seen && SameFile(seen, e))
      moment = MomentOf(seen);
    else if (!known)
      moment = std::clamp<std::int64_t>(e.ModTime, 0, now_);
    e.LinkPlace = static_cast<std::uint64_t>(moment);
    in_order.Add(std::move(e));
  });
  EntryRuns::Merge({&in_order}, [&](Entry& e) { file_.Write(FirstSeenLine(LineOf(e))); });
  for (const EntryRuns* runs : {&lines_, &previous, &in_order})
    if (runs->Failed()) {
      fault = runs->Fault();
      return false;
    }
  return true;
}

}  // namespace tardex::archive
