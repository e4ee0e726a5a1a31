#include "archive/captions.hpp"

#include <array>

#include "formats/blanks.hpp"
#include "platform/cp437.hpp"
#include "platform/letter_case.hpp"

namespace tardex::archive {

namespace {

// Text a volume gives in UTF-8 (a FILE_ID.DIZ of today, a name from a Joliet or Rock Ridge
// image) is shown in the board's character set; anything else is taken to be that already.
std::string InCp437(std::string_view raw) { return IsWideUtf8(raw) ? Utf8TextToCp437(raw) : std::string(raw); }

// Splits a DOS text into its lines, up to an end-of-file mark.
std::vector<std::string_view> TextLines(std::string_view content) {
  // The lines are views into `content`, which must outlive them. Empty lines inside the text are
  // kept, but a final newline adds none.
  content = content.substr(0, content.find('\x1a'));
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The first word of a list line (in double quotes when it has blanks) and what follows it.
std::pair<std::string, std::string_view> NameAndRest(std::string_view line) {
  std::string name;
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    const auto close = line.find('"', 1);
    // With no closing quote, all that follows the opening one is the name and nothing is left for
    // the description.
    if (close == std::string_view::npos) return {std::string(line.substr(1)), {}};
    return {std::string(line.substr(1, close - 1)), line.substr(close + 1)};
  }
  while (i < line.size() && !Blank(line[i])) ++i;
  return {std::string(line.substr(0, i)), line.substr(i)};
}

void Append(std::string& to, std::string_view more) {
  if (more.empty()) return;
  if (!to.empty()) to += ' ';
  to += more;
}

}  // namespace

std::string CaptionText(std::string_view raw) {
  const std::string text = InCp437(raw.substr(0, raw.find('\x1a')));
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b) {  // an escape sequence (colours of an ANSI FILE_ID.DIZ): it and its final letter go
      if (i + 1 < text.size() && text[i + 1] == '[') {
        i += 2;
        while (i < text.size() && !(text[i] >= '@' && text[i] <= '~')) ++i;
      }
      continue;
    }
    const bool blank = c < 0x20 || c == 0x7f || c == 0xff;
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  out.resize(WithoutBlanks(out, BlankEnds::Trailing).size());
  return out;
}

std::string NameInCp437(std::string_view name) {
  std::string out = InCp437(name);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

std::vector<std::string> WrapCaption(std::string_view caption, std::size_t width, std::size_t lines) {
  std::vector<std::string> out;
  std::string_view rest = WithoutBlanks(caption);
  while (!rest.empty() && out.size() < lines && width > 0) {
    if (rest.size() <= width) {
      out.emplace_back(rest);
      break;
    }
    // The search starts at index `width`, one past the last column, so a word that ends exactly at
    // the edge still fits: "ab cd ef" at width 5 gives "ab cd" and "ef".
    std::size_t cut = rest.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;  // one long word: cut it
    out.emplace_back(WithoutBlanks(rest.substr(0, cut)));
    rest = WithoutBlanks(rest.substr(cut));
  }
  return out;
}

CaptionsByName ParseFilesBbs(std::string_view content) {
  CaptionsByName captions;
  // Points into the map, whose elements stay put as others are added. It is null until the first
  // entry and after a heading, and continuation lines met then are dropped.
  std::string* last = nullptr;
  for (const std::string_view line : TextLines(content)) {
    if (line.empty()) continue;
    if (Blank(line[0]) || line[0] == '|') {  // the entry above goes on
      std::string_view more = WithoutBlanks(line);
      if (!more.empty() && more[0] == '|') more = WithoutBlanks(more.substr(1));
      if (last) Append(*last, more);
      continue;
    }
    auto [name, rest] = NameAndRest(line);
    if (name.empty() || name[0] == '-' || name[0] == ';') {  // a heading or a comment
      last = nullptr;
      continue;
    }
    std::string& caption = captions[UpperCase(name)];
    // A name listed twice keeps only its later description, along with the lines that continue
    // that one.
    caption.clear();
    Append(caption, WithoutBlanks(rest));
    last = &caption;
  }
  return captions;
}

CaptionsByName ParseDescriptIon(std::string_view content) {
  CaptionsByName captions;
  for (std::string_view line : TextLines(content)) {
    // 4DOS keeps data of its own after a ^D; it is no description.
    line = line.substr(0, line.find('\x04'));
    auto [name, rest] = NameAndRest(line);
    // A line that starts with a blank yields an empty name and is skipped, since this format has
    // no continuation lines. A repeated name takes the later description.
    if (!name.empty()) captions[UpperCase(name)] = std::string(WithoutBlanks(rest));
  }
  return captions;
}

std::string GroupedNumber(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Working from the right keeps the positions still to come valid: 1234567 gets a comma at 4,
  // then at 1, giving 1,234,567.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

std::string PlainCaption(std::string_view name, std::uint64_t size) {
  static const std::map<std::string, std::string> kinds = {
      {"ZIP", "Zip archive"},  {"ARJ", "ARJ archive"},  {"LZH", "LHA archive"},  {"LHA", "LHA archive"},
      {"RAR", "RAR archive"},  {"7Z", "7-Zip archive"}, {"ARC", "ARC archive"},  {"ZOO", "ZOO archive"},
      {"EXE", "Program"},      {"COM", "Program"},      {"BAT", "Batch file"},   {"TXT", "Text"},
      {"DOC", "Document"},     {"GIF", "GIF picture"},  {"PCX", "PCX picture"},  {"BMP", "BMP picture"},
      {"JPG", "JPEG picture"}, {"ISO", "CD image"},     {"TAR", "Tar archive"},  {"GZ", "Gzip file"},
      {"MOD", "Music module"}, {"WAV", "Sound"},        {"ANS", "ANSI picture"}, {"LOG", "Log"},
      {"BAK", "Backup copy"}};
  const auto dot = name.rfind('.');
  const std::string ext = dot == std::string_view::npos ? "" : UpperCase(name.substr(dot + 1));
  const auto kind = kinds.find(ext);
  // An unlisted extension of up to four characters names itself, so "page.html" is an "HTML file";
  // a longer one, or none, gives plain "File".
  std::string what = kind != kinds.end()             ? kind->second
                     : ext.empty() || ext.size() > 4 ? "File"
                                                     : ext + " file";
  return what + ", " + GroupedNumber(size) + (size == 1 ? " byte" : " bytes");
}

}  // namespace tardex::archive
