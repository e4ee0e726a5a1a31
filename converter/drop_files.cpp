#include "converter/drop_files.hpp"

#include <cerrno>

#include "converter/converter_fault.hpp"
#include "converter/text_rules.hpp"
#include "formats/callinfo.hpp"
#include "formats/comma_items.hpp"
#include "formats/line_fault.hpp"
#include "formats/numeric_value.hpp"
#include "platform/file_names.hpp"

namespace tardex::dropcvt {

namespace {

std::vector<std::string> ReadLinesAtLeast(const std::string& path, std::size_t needed) {
  const auto content = ReadWholeFile(path);
  if (!content) throw UnreadableFile(path, errno);
  try {
    return LinesAtLeast(path, *content, needed);
  } catch (const LineFault& fault) {
    throw ConverterFault(fault.what());
  }
}

}  // namespace

DorInfo ReadDorInfo(const std::string& path) {
  const auto content = ReadWholeFile(path);
  if (!content) throw UnreadableFile(path, errno);
  try {
    return ParseDorInfo(path, *content);
  } catch (const LineFault& fault) {
    throw ConverterFault(fault.what());
  }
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
    allowance.KbAllowance = WithoutTrailingBlanks(ItemAt(items, 2));
    allowance.DownloadAllowance = WithoutTrailingBlanks(ItemAt(items, 3));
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
