#pragma once
// What the board hands the converter: its drop file DORINFO1.DEF, and the converter's own
// settings file with the user file's path, the time-limits file's path, the sysop's names and
// one allowance row per security level.
#include <string>
#include <vector>

#include "formats/dorinfo.hpp"

namespace tardex::dropcvt {

struct ConverterSettings {
  std::string UserFilePath;
  std::string TimeLimitsPath;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::vector<std::string> LevelRows;  // line 5 on, as read
};

// The daily allowances of the caller's level. When no row names the level, `Defined` is off and
// the allowances are those of the last row (empty when there is none).
struct LevelAllowance {
  std::string KbAllowance;
  std::string DownloadAllowance;
  bool Defined = false;
};

// Both throw ConverterFault when the file cannot be read or ends too soon. DORINFO1.DEF is read
// as the door reads it.
DorInfo ReadDorInfo(const std::string& path);
ConverterSettings ReadConverterSettings(const std::string& path);

LevelAllowance FindLevelAllowance(const ConverterSettings& settings, const std::string& level_text);

// Item 4 of the first time-limits line whose item 1 is the password (ignoring case) or whose
// item 2 is the security level; of the last line when none is; empty for an empty file.
std::string FindMaxAllowedTime(const std::string& time_limits, const std::string& password, int level);

}  // namespace tardex::dropcvt
