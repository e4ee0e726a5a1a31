/*
 * Turns the text of the allowance table into rows and picks the row that fits a level. Parsing
 * stops with a LineFault at the first bad row; the lookup accepts the rows in any order.
 */
#include "door/download/allowance_table.hpp"

#include "formats/blanks.hpp"
#include "formats/callinfo.hpp"
#include "formats/comma_items.hpp"
#include "formats/line_fault.hpp"

namespace tardex {

namespace {

bool IsRemark(const std::string& line) {
  const std::string_view text = WithoutBlanks(line);
  return text.empty() || text.front() == '#';
}

}  // namespace

std::vector<DailyAllowance> ParseAllowanceTable(const std::string& file, const std::string& content) {
  std::vector<DailyAllowance> table;
  const auto lines = SplitTextLines(content);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (IsRemark(lines[i])) continue;
    // Remarks are counted as well, so the number matches the line the sysop sees in an editor.
    const int line = static_cast<int>(i) + 1;
    const auto items = CommaItems(lines[i]);
    if (items.size() < 3)
      throw LineFault(file, line,
                      file + " line " + std::to_string(line) + ": \"" + lines[i] +
                          "\" is no row of level, KB a day, files a day");
    table.push_back({WholeNumber(items[0], file, line, "the level"),
                     WholeNumber(items[1], file, line, "the KB a day"),
                     WholeNumber(items[2], file, line, "the files a day")});
  }
  return table;
}

std::optional<DailyAllowance> FindAllowance(const std::vector<DailyAllowance>& table, long long level) {
  std::optional<DailyAllowance> found;
  // With rows 10, 50 and 100, level 60 takes row 50 and level 5 finds nothing; the strict
  // comparison keeps the first of two equal levels.
  for (const auto& row : table)
    if (row.Level <= level && (!found || row.Level > found->Level)) found = row;
  return found;
}

}  // namespace tardex
