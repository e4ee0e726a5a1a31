// A tape catalogue, any bytes at all, and a wanted name (the input's first line), against a plain
// reference reader: the whole file read at once, cut at its end-of-file mark, split at LF, a CR
// before the LF dropped, each line cut to the 23 columns that are read. The line reader (with a
// block size from the second line, so that small inputs cross blocks) gives the same lines, also
// when it passes over the lines that cannot match; the search finds the same first match.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/catalogue/catalogue_search.hpp"
#include "door/catalogue/text_lines.hpp"
#include "door/core/records/errors.hpp"
#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

namespace {

struct ReferenceLine {
  std::string text;  // cut to the width
  char first;        // the byte the line starts with; its line end for an empty line
};

std::vector<ReferenceLine> ReferenceLines(std::string content, std::size_t width) {
  content = content.substr(0, content.find('\x1a'));
  std::vector<ReferenceLine> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string raw = content.substr(start, end - start);
    const char first = raw.empty() ? '\n' : raw[0];
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    lines.push_back({raw.substr(0, width), first});
    start = end + 1;
  }
  return lines;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string NonBlank(const std::string& line, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < line.size(); ++i)
    if (line[i] != ' ') out += line[i];
  return out;
}

std::string UpperText(std::string text) {
  for (char& c : text) c = Upper(c);
  return text;
}

std::string Shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

void CompareLines(const std::string& path, std::size_t block, const std::vector<ReferenceLine>& reference,
                  const std::string* firsts) {
  TextLineReader reader(path, kCatalogueColumns, block);
  const LineStartFinder finder(firsts ? *firsts : std::string());
  std::string_view line;
  std::size_t i = 0;
  auto wanted = [&](const ReferenceLine& r) { return !firsts || firsts->find(r.first) != std::string::npos; };
  while (firsts ? reader.NextStartingWith(finder, line) : reader.Next(line)) {
    while (i < reference.size() && !wanted(reference[i])) ++i;
    if (i == reference.size())
      fuzz::Finding("the reader gives a line the file does not have: " + Shown(line));
    if (line != reference[i].text)
      fuzz::Finding("line " + std::to_string(i + 1) + " reads as \"" + Shown(line) + "\", not \"" +
                    Shown(reference[i].text) + "\" (block " + std::to_string(block) + ")");
    ++i;
  }
  while (i < reference.size() && !wanted(reference[i])) ++i;
  if (i != reference.size()) fuzz::Finding("the reader stops before line " + std::to_string(i + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string content(reinterpret_cast<const char*>(data), size);
  const std::string requested = fuzz::TakeLine(content);
  const std::string block_text = fuzz::TakeLine(content);
  const std::size_t block = 1 + (block_text.empty() ? 0 : static_cast<unsigned char>(block_text[0])) * 3;
  const std::string path = fuzz::ScratchFolder() + "/TLIST1.TXT";
  fuzz::WriteFile(path, content);

  const auto reference = ReferenceLines(content, kCatalogueColumns);
  CompareLines(path, block, reference, nullptr);
  const std::string firsts = requested.substr(0, 6);
  CompareLines(path, block, reference, &firsts);

  std::optional<CatalogueMatch> expected;
  for (const auto& line : reference) {
    const std::string name = NonBlank(line.text, 0, 8) + "." + NonBlank(line.text, 9, 12);
    if (UpperText(name) == UpperText(requested)) {
      expected = CatalogueMatch{name, NonBlank(line.text, 12, 23)};
      break;
    }
  }
  const auto found = SearchCatalogue(path, requested);
  if (found.has_value() != expected.has_value())
    fuzz::Finding(std::string("the search ") + (found ? "finds" : "misses") + " \"" + Shown(requested) +
                  "\"");
  if (found && (found->FileName != expected->FileName || found->SizeText != expected->SizeText))
    fuzz::Finding("the search finds " + Shown(found->FileName) + " " + Shown(found->SizeText) + ", not " +
                  Shown(expected->FileName) + " " + Shown(expected->SizeText));
  return 0;
}
