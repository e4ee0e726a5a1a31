#pragma once
// The door's own table of daily allowances per security level, for boards whose drop file carries
// none (DOOR32.SYS, DORINFO1.DEF). One row a line: level, KB a day, files a day. Blank lines and
// lines that begin with # are the sysop's own. A row is a threshold: it serves its level and
// every level above it up to the next row, so a sysop need not know every level his board uses.
#include <optional>
#include <string>
#include <vector>

namespace tardex {

inline constexpr const char* kAllowanceTableName = "allowances.cfg";

struct DailyAllowance {
  long long Level = 0;
  long long KbPerDay = 0;
  long long FilesPerDay = 0;
};

// Throws LineFault naming the line when a row has an item that is no whole number, or fewer than
// three items.
std::vector<DailyAllowance> ParseAllowanceTable(const std::string& file, const std::string& content);

// The row with the highest level not above `level` (of two rows of one level, the first);
// nothing when `level` is below every row, and such a caller gets no downloads at all.
std::optional<DailyAllowance> FindAllowance(const std::vector<DailyAllowance>& table, long long level);

}  // namespace tardex
