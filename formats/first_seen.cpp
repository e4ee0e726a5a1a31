/*
 * Writes and reads back the tab-separated record of when each file was first seen. FirstSeenHeader
 * and FirstSeenLine make the text; FirstSeenReader opens a file, demands the matching header and
 * then hands out one record per call of Next. Next takes the raw line from ReadLine and lets
 * ParseFirstSeenLine judge it, and it yields nothing unless the constructor reached State::Open.
 */
#include "formats/first_seen.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "formats/tab_separated.hpp"

namespace tardex {

namespace {

constexpr std::string_view kHeader = "# tardex first seen 1";

// 2027-01-04T03:57:00Z; "-" for a moment no calendar holds.
std::string Readable(std::int64_t moment) {
  const auto t = static_cast<std::time_t>(moment);
  std::tm tm{};
  char text[32];
  if (!::gmtime_r(&t, &tm) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm) == 0) return "-";
  return text;
}

// The whole field must be a number that fits the type: "12x", " 12" and an empty field are
// refused.
template <typename Number>
bool NumberOf(std::string_view text, Number& n) {
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), n);
  return fault == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::string FirstSeenHeader() {
  return std::string(kHeader) +
         ": area, name, first seen (seconds since 1970, UTC), the same readable, volume, path, size, "
         "date (seconds since 1970, UTC); made by tardex-index\n";
}

std::string FirstSeenLine(const FirstSeen& line) {
  std::string out = std::to_string(line.Area);
  out += '\t';
  out += line.Name;
  out += '\t';
  out += std::to_string(line.Moment);
  out += '\t';
  out += Readable(line.Moment);
  out += '\t';
  // A tab or line end in the volume or path would break the fields apart, so both are escaped; the
  // name is written as it stands.
  AppendEscapedName(out, line.Volume);
  out += '\t';
  AppendEscapedName(out, line.Path);
  out += '\t';
  out += std::to_string(line.Size);
  out += '\t';
  out += std::to_string(line.Date);
  out += '\n';
  return out;
}

std::optional<FirstSeen> ParseFirstSeenLine(std::string_view text) {
  // ReadLine takes off the LF only; a CR left before it would make the last number fail to parse.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const auto f = TabFields(text);
  if (f.size() != 8) return std::nullopt;
  FirstSeen line;
  if (!NumberOf(f[0], line.Area) || line.Area < 1 || line.Area > 4 || f[1].empty() ||
      !NumberOf(f[2], line.Moment) || f[4].empty() || f[5].empty() || !NumberOf(f[6], line.Size) ||
      !NumberOf(f[7], line.Date))
    return std::nullopt;
  line.Name = f[1];
  line.Volume = UnescapedName(f[4]);
  line.Path = UnescapedName(f[5]);
  return line;
}

FirstSeenReader::FirstSeenReader(const std::string& path) : path_(path) {
  file_.reset(std::fopen(path.c_str(), "re"));
  if (!file_) {
    state_ = errno == ENOENT ? State::Missing : State::Unreadable;
    if (state_ == State::Unreadable) error_ = path + ": " + std::strerror(errno);
    return;
  }
  std::string first;
  // ReadLine gives false both at the end of the file and on a failed read; only the failed read
  // fills error_.
  if (!ReadLine(first)) {
    state_ = error_.empty() ? State::NotFirstSeen : State::Unreadable;
    if (error_.empty()) error_ = path + ": empty, where its first line should name its format";
    return;
  }
  // The colon test keeps a header that goes on with "12" from passing for version 1.
  if (first.compare(0, kHeader.size(), kHeader) != 0 ||
      (first.size() > kHeader.size() && first[kHeader.size()] != ':')) {
    state_ = State::NotFirstSeen;
    error_ = path + ": its first line is not \"" + std::string(kHeader) + ": ...\"";
    return;
  }
  state_ = State::Open;
}

FirstSeenReader::~FirstSeenReader() { std::free(buffer_); }

bool FirstSeenReader::ReadLine(std::string& line) {
  // Cleared so that an errno left by an earlier call is not reported for this read.
  errno = 0;
  const ssize_t n = ::getline(&buffer_, &room_, file_.get());
  if (n > 0) line.assign(buffer_, static_cast<std::size_t>(n));
  if (n <= 0) {
    if (std::ferror(file_.get())) error_ = path_ + ": " + std::strerror(errno ? errno : EIO);
    return false;
  }
  if (line.back() == '\n') line.pop_back();
  return true;
}

bool FirstSeenReader::Next(FirstSeen& line) {
  if (state_ != State::Open) return false;
  for (std::string text; ReadLine(text);) {
    if (text.empty() || text[0] == '#') continue;
    if (auto parsed = ParseFirstSeenLine(text)) {
      line = std::move(*parsed);
      return true;
    }
    // Counts malformed lines, not the empty ones or those that begin with #.
    ++passed_over_;
  }
  return false;
}

}  // namespace tardex
