#include "door/download/restore_settings.hpp"

#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include "formats/blanks.hpp"
#include "formats/callinfo.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

// Everything from a # on is the sysop's remark; no value holds one.
std::string_view WithoutRemark(std::string_view line) {
  return WithoutBlanks(line.substr(0, line.find('#')));
}

std::int64_t UnitBytes(char unit) {
  switch (UpperLetter(unit)) {
    case 'K':
      return std::int64_t{1} << 10;
    case 'M':
      return std::int64_t{1} << 20;
    case 'G':
      return std::int64_t{1} << 30;
    default:
      return 0;
  }
}

// Digits, and at most one unit letter after them; nothing when the text is no size or one past
// what the door counts in.
std::optional<std::int64_t> SizeOf(std::string_view text, bool& too_big) {
  too_big = false;
  std::int64_t unit = 1;
  if (!text.empty() && (text.back() < '0' || text.back() > '9')) {
    unit = UnitBytes(text.back());
    if (unit == 0) return std::nullopt;
    text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  const std::int64_t most = std::numeric_limits<std::int64_t>::max() / unit;
  std::int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (number > (most - (c - '0')) / 10) {
      too_big = true;
      return std::nullopt;
    }
    number = number * 10 + (c - '0');
  }
  return number * unit;
}

// The fault of a line, which leaves `settings` as they were, or an empty text once the line's
// setting is taken.
std::string TakeSetting(std::string_view key, std::string_view value, RestoreSettings& settings) {
  const std::string shown(value);
  if (EqualIgnoringCase(key, "cap")) {
    bool too_big = false;
    const auto bytes = SizeOf(value, too_big);
    if (too_big) return "the cap \"" + shown + "\" is more bytes than the door can count";
    if (!bytes) return "the cap \"" + shown + "\" is no size: write bytes, or a number with K, M or G";
    settings.Cap = *bytes;
    return "";
  }
  if (EqualIgnoringCase(key, "tape")) {
    if (EqualIgnoringCase(value, "several"))
      settings.TapeTakesSeveral = true;
    else if (EqualIgnoringCase(value, "one"))
      settings.TapeTakesSeveral = false;
    else
      return "tape \"" + shown + "\" is neither several nor one";
    return "";
  }
  return "the door knows no setting \"" + std::string(key) + "\" (only cap and tape)";
}

}  // namespace

RestoreSettings ParseRestoreSettings(const std::string& file, const std::string& content,
                                     std::vector<std::string>& faults) {
  RestoreSettings settings;
  const auto lines = SplitTextLines(content);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = WithoutRemark(lines[i]);
    if (text.empty()) continue;
    const std::size_t blank = text.find_first_of(" \t");
    const std::string_view key = text.substr(0, blank);
    const std::string_view value =
        blank == std::string_view::npos ? std::string_view() : WithoutBlanks(text.substr(blank));
    // A bad line leaves what the lines before it set, or nothing, as the door stands without it.
    if (std::string fault = TakeSetting(key, value, settings); !fault.empty())
      faults.push_back(file + " line " + std::to_string(i + 1) + ": " + fault + "; the line is left out");
  }
  return settings;
}

RestoreSettings ReadRestoreSettings(const std::string& folder, std::vector<std::string>& faults) {
  const std::string path = ResolvePath(folder, kRestoreSettingsName);
  const auto content = ReadWholeFile(path);
  if (content) return ParseRestoreSettings(path, *content, faults);
  if (errno != ENOENT) faults.push_back(path + ": " + std::strerror(errno) + "; the door goes on without it");
  return {};
}

}  // namespace tardex
