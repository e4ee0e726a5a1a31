/*
 * Turns the text of the volumes table into volume entries and faults. ParseVolumeTable cuts the
 * content into lines, TableWords splits each line into words, and ReadVolumeLine checks them in
 * order and fills one entry. An empty fault text means the line was good, so a bad line costs only
 * its own volume and the rest are still read. The disk is consulted only to tell a folder from an
 * archive file.
 */
#include "archive/volume_table.hpp"

#include <sys/stat.h>

#include <charconv>

#include "formats/door_settings.hpp"
#include "platform/letter_case.hpp"

namespace tardex::archive {

namespace {

// The fault text for block= spells this limit out as 1048576, so the two must change together.
constexpr long kLargestBlock = 1L << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The whole text must be the number: "10240k" is refused although `value` has by then been set to
// 10240, so use `value` only on true. A leading blank or "+" and a number too big for a long are
// refused too.
bool WholeNumber(std::string_view text, long& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The door names a volume as the /V= word of a command line: one word, nothing that a path or a
// line could be made of.
bool GoodVolumeName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  // The cast keeps bytes from 0x80 up allowed; where char is signed they would compare as below a
  // blank.
  for (const char c : name)
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '\\' || c == '"' || c == 0x7f) return false;
  return true;
}

std::string Resolved(const std::string& folder, const std::string& location) {
  if (location.empty() || location[0] == '/' || folder.empty()) return location;
  return folder + "/" + location;
}

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be looked
// at does not.
bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads the words of a line after the volume number into `v`; the fault's text when one is wrong.
std::string ReadVolumeLine(const std::vector<std::string>& words, const std::string& folder,
                           VolumeSource& v) {
  if (words.size() < 3) return "a volume line needs a volume, an area and where the volume is";
  v.Volume = words[0];
  if (!GoodVolumeName(v.Volume)) return "volume \"" + words[0] + "\" is not one word of up to 32 characters";
  long area = 0;
  if (!WholeNumber(words[1], area) || area < 1 || area > kAreaCount)
    return "area \"" + words[1] + "\" is not 1 to " + std::to_string(kAreaCount);
  v.Area = static_cast<int>(area);
  std::string where = words[2];
  if (EqualIgnoringCase(where.substr(0, 5), "TAPE:")) {
    v.Kind = VolumeKind::TapeDevice;
    where = where.substr(5);
  }
  // Catches "tape:" with nothing after it and a quoted empty word; back() below needs at least one
  // character.
  if (where.empty()) return "no place is named for the volume";
  v.Location = Resolved(folder, where);
  if (v.Kind != VolumeKind::TapeDevice && (where.back() == '/' || IsDirectory(v.Location)))
    v.Kind = VolumeKind::Folder;
  for (std::size_t i = 3; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.rfind("block=", 0) == 0) {
      long block = 0;
      if (!WholeNumber(std::string_view(w).substr(6), block) || block < 1 || block > kLargestBlock)
        return "block size \"" + w.substr(6) + "\" is not a number of bytes from 1 to 1048576";
      v.BlockSize = block;
    } else if (w.rfind("load=", 0) == 0) {
      if (w.size() > 5) v.LoadCommand.push_back(w.substr(5));
      // Everything after load= belongs to the command, so a block= written behind it goes to the
      // command; "load= mtx" works as "load=mtx" does.
      v.LoadCommand.insert(v.LoadCommand.end(), words.begin() + static_cast<long>(i) + 1, words.end());
      if (v.LoadCommand.empty()) return "load= names no command";
      break;
    } else {
      return "\"" + w + "\" is not block=N or load=COMMAND";
    }
  }
  if (v.Kind != VolumeKind::TapeDevice && (!v.LoadCommand.empty()))
    return "load= is for a tape device (tape:DEVICE)";
  return "";
}

}  // namespace

// Quotes may open and close inside a word: a"b c"d gives "ab cd", and "" gives an empty word. An
// unclosed quote runs to the end of the line.
std::vector<std::string> TableWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    // Without this, blanks at the end of a line would add an empty word.
    if (i == line.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
      if (line[i] == '"')
        quoted = !quoted;
      else
        word += line[i];
    }
    words.push_back(word);
  }
  return words;
}

VolumeTable ParseVolumeTable(std::string_view content, const std::string& folder) {
  VolumeTable table;
  int number = 0;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    start = end + 1;
    // Counted before any line is skipped, so faults give the line number an editor shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;
    if (line.find('\0') != std::string_view::npos) {
      table.Faults.push_back({number, "the line holds a NUL byte"});
      continue;
    }
    VolumeSource v;
    v.Line = number;
    std::string fault = ReadVolumeLine(TableWords(line), folder, v);
    // Only accepted volumes are compared, without regard to case: the first keeps its place, and a
    // faulty line does not take up its name.
    if (fault.empty() && FindVolume(table, v.Volume))
      fault = "volume " + v.Volume + " is in the table twice (first on line " +
              std::to_string(FindVolume(table, v.Volume)->Line) + ")";
    if (fault.empty())
      table.Volumes.push_back(std::move(v));
    else
      table.Faults.push_back({number, fault});
  }
  return table;
}

// The pointer leads into table.Volumes, so it holds only until that vector is changed; null when
// no volume matches.
const VolumeSource* FindVolume(const VolumeTable& table, std::string_view volume) {
  for (const VolumeSource& v : table.Volumes)
    if (EqualIgnoringCase(v.Volume, volume)) return &v;
  return nullptr;
}

}  // namespace tardex::archive
