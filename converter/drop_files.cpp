#include "converter/drop_files.hpp"

#include "converter/converter_fault.hpp"
#include "formats/blanks.hpp"
#include "formats/callinfo.hpp"
#include "formats/comma_items.hpp"
#include "formats/line_fault.hpp"
#include "formats/numeric_value.hpp"
#include "platform/letter_case.hpp"

namespace tardex::dropcvt {

namespace {

// The file at `path` as `parse` reads its text; a file that ends too soon is a converter fault
// like one that cannot be read.
template <class Parse>
auto ReadParsed(const std::string& path, Parse parse) {
  const std::string content = ReadConverterFile(path);
  try {
    return parse(content);
  } catch (const LineFault& fault) {
    throw ConverterFault(fault.what());
  }
}

std::vector<std::string> ReadLinesAtLeast(const std::string& path, std::size_t needed) {
  return ReadParsed(path, [&](const std::string& content) { return LinesAtLeast(path, content, needed); });
}

}  // namespace

DorInfo ReadDorInfo(const std::string& path) {
  return ReadParsed(path, [&](const std::string& content) { return ParseDorInfo(path, content); });
}

ConverterSettings ReadConverterSettings(const std::string& path) {
  const auto lines = ReadLinesAtLeast(path, 4);
  // Lines 1 to 4 hold one item each, read like the door's area items: a path may be quoted.
  const auto item = [&](int line) { return ItemAt(CommaItems(lines[line - 1]), 1); };
  ConverterSettings settings{item(1), item(2), item(3), item(4), {}};
  settings.LevelRows.assign(lines.begin() + 4, lines.end());
  return settings;
}

LevelAllowance FindLevelAllowance(const ConverterSettings& settings, const std::string& level_text) {
  const float level = NumericValue(level_text);
  LevelAllowance allowance;
  for (const auto& row : settings.LevelRows) {
    const auto items = CommaItems(row);
    allowance.KbAllowance = std::string(WithoutBlanks(ItemAt(items, 2), BlankEnds::Trailing));
    allowance.DownloadAllowance = std::string(WithoutBlanks(ItemAt(items, 3), BlankEnds::Trailing));
    if (NumericValue(ItemAt(items, 1)) == level) {
      allowance.Defined = true;
      break;
    }
  }
  return allowance;
}

std::string FindMaxAllowedTime(const std::string& time_limits, const std::string& password, int level) {
  std::string max_time;
  for (const auto& line : SplitTextLines(time_limits)) {
    const auto items = CommaItems(line);
    max_time = ItemAt(items, 4);
    if (EqualIgnoringCase(ItemAt(items, 1), password) || NumericValue(ItemAt(items, 2)) == level) break;
  }
  return max_time;
}

}  // namespace tardex::dropcvt
