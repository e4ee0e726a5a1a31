#include "door/catalogue/new_files.hpp"

#include <algorithm>
#include <ctime>
#include <tuple>
#include <vector>

#include "door/catalogue/file_finder.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/colours.hpp"
#include "door/core/spine/terminal.hpp"
#include "formats/blanks.hpp"
#include "formats/first_seen.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

constexpr std::string_view kAsk = "/new";
constexpr std::int64_t kDaySeconds = 24 * 60 * 60;

// One file of tardex.new as the list needs it.
struct NewFile {
  std::int64_t Moment = 0;
  int Area = 0;
  std::string Name;
};

// Newest first; files of one moment in the catalogue's order.
bool Newer(const NewFile& a, const NewFile& b) {
  return std::tie(b.Moment, a.Area, a.Name) < std::tie(a.Moment, b.Area, b.Name);
}

// Keeps the newest kListedMatches of what was read, so memory stays bounded however many files
// came in the days asked for.
void KeepNewest(std::vector<NewFile>& files) {
  if (files.size() <= kListedMatches) return;
  std::nth_element(files.begin(), files.begin() + kListedMatches, files.end(), Newer);
  files.resize(kListedMatches);
}

// A message where the list would stand, until the caller presses a key.
void ShowNote(Session& s, const std::string& message) {
  ClearScreen(s);
  SendInColour(s, TextColour::BrightWhite, CursorTo(12, CentredColumn(message.size())));
  SendColoured(s, message, Origin::Outside);  // it may hold the caller's answer
  PressAnyKey(s);
  ClearScreen(s);
}

std::string DayText(const ClockReading& r) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", r.Year, r.Month, r.Day);
  return text;
}

// Each line of the file that came in time, in an area the caller may enter.
NewFilesRead ReadNewFiles(const std::string& path, std::int64_t since, const std::array<bool, 5>& listed,
                          std::vector<NewFile>& files, long& total, std::string& fault) {
  FirstSeenReader reader(path);
  if (reader.Opened() == FirstSeenReader::State::Missing) return NewFilesRead::NotKept;
  if (reader.Opened() != FirstSeenReader::State::Open) {
    fault = path + ": " + reader.Error();
    return NewFilesRead::Unreadable;
  }
  FirstSeen line;
  while (reader.Next(line)) {
    if (line.Area < 1 || line.Area > 4 || !listed[line.Area] || line.Moment < since) continue;
    ++total;
    files.push_back({line.Moment, line.Area, std::move(line.Name)});
    if (files.size() >= 4 * kListedMatches) KeepNewest(files);
  }
  if (!reader.Error().empty()) {
    fault = path + ": " + reader.Error();
    return NewFilesRead::Unreadable;
  }
  return NewFilesRead::Read;
}

}  // namespace

bool IsNewFilesAsk(std::string_view answer) {
  if (answer.size() < kAsk.size() || !EqualIgnoringCase(answer.substr(0, kAsk.size()), kAsk)) return false;
  return answer.size() == kAsk.size() || answer[kAsk.size()] == ' ' || answer[kAsk.size()] == '\t';
}

std::optional<std::optional<int>> NewFilesDays(std::string_view answer, std::string& fault) {
  const std::string_view count = WithoutBlanks(answer.substr(std::min(answer.size(), kAsk.size())));
  if (count.empty()) return std::make_optional(std::optional<int>());
  int days = 0;
  const bool digits = count.size() <= 4 && std::all_of(count.begin(), count.end(), [](char c) {
                        return c >= '0' && c <= '9';
                      });
  if (digits)
    for (const char c : count) days = days * 10 + (c - '0');
  if (!digits || days < 1 || days > kMostNewDays) {
    fault = "/new takes a count of days from 1 to " + std::to_string(kMostNewDays) + ", as /new 30";
    return std::nullopt;
  }
  return std::optional<int>(days);
}

std::int64_t SecondsOf(const ClockReading& r) {
  std::tm tm{};
  tm.tm_year = r.Year - 1900;
  tm.tm_mon = r.Month - 1;
  tm.tm_mday = r.Day;
  tm.tm_hour = r.Hour;
  tm.tm_min = r.Minute;
  tm.tm_sec = r.Second;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

std::int64_t NewSince(std::optional<int> days, const ClockReading& now, const std::optional<ClockReading>& previous) {
  if (!days && previous) return SecondsOf(*previous);
  return SecondsOf(now) - kDaySeconds * days.value_or(kFirstCallDays);
}

NewFilesRead FindNewFiles(const std::string& path, std::int64_t since, const std::array<bool, 5>& listed,
                          WordFinds& finds, std::string& fault) {
  std::vector<NewFile> files;
  long total = 0;
  const NewFilesRead read = ReadNewFiles(path, since, listed, files, total, fault);
  if (read != NewFilesRead::Read) return read;
  KeepNewest(files);
  std::sort(files.begin(), files.end(), Newer);
  finds.Total += total;
  for (NewFile& file : files) finds.Listed.push_back({std::move(file.Name), file.Area, false, {}});
  return read;
}

SearchOutcome SearchNewFiles(Session& s, const SearchPlace& place, const std::string& answer) {
  std::string fault;
  const auto days = NewFilesDays(answer, fault);
  if (!days) {
    ShowNote(s, fault);
    return ListShown{};
  }
  // The areas the caller may enter and whose catalogue is there, as the word search lists them.
  std::array<bool, 5> listed{};
  for (int n = 1; n <= 4; ++n) listed[n] = place.CallerLevel >= place.AreaLevels[n] && !place.AbsentCatalogues[n];
  std::optional<ClockReading> previous;  // a count of days counts from now, whatever the last call
  if (!*days) previous = s.Values.Run.PreviousCall;
  const std::int64_t since = NewSince(*days, s.Devices.Clock.WallTime(), previous);
  FlushOutput(s.Devices);  // the file takes a while to read on a board of many files
  WordFinds finds;
  switch (FindNewFiles(place.Files.FirstSeen, since, listed, finds, fault)) {
    case NewFilesRead::NotKept:
      ShowNote(s, "This board keeps no record of when its files came");
      return ListShown{};
    case NewFilesRead::Unreadable:
      throw RunError{kFileAccessError, fault};
    case NewFilesRead::Read:
      break;
  }
  if (finds.Total == 0) {
    ShowNote(s, previous ? "No new files since your last call on " + DayText(*previous)
                         : "No new files in the last " + std::to_string(days->value_or(kFirstCallDays)) +
                               (days->value_or(kFirstCallDays) == 1 ? " day" : " days"));
    return ListShown{};
  }
  return ChooseFromFinds(s, place, answer, finds);
}

}  // namespace tardex
