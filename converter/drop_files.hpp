#pragma once
// What the board hands the converter: its drop file DORINFO1.DEF, and the converter's own
// settings file with the user file's path, the time-limits file's path, the sysop's names and
// one allowance row per security level.
#include <array>
#include <string>
#include <vector>

namespace tardex::dropcvt {

constexpr int kDorInfoLines = 12;  // the converter uses lines 1 to 12

// DORINFO1.DEF lines 4, 5, 7 to 12 as the board wrote them, each taken whole.
struct DorInfo {
  std::array<std::string, kDorInfoLines + 1> lines{};  // [0] unused

  const std::string& operator[](int line) const { return lines.at(line); }
  std::string& operator[](int line) { return lines.at(line); }
};

enum DorInfoLine : int {
  kDorPort = 4,
  kDorSpeed = 5,
  kDorFirstName = 7,
  kDorLastName = 8,
  kDorCity = 9,
  kDorGraphics = 10,
  kDorSecurityLevel = 11,
  kDorMinutesLeft = 12,
};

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

// Both throw ConverterFault when the file cannot be read or ends too soon.
DorInfo ReadDorInfo(const std::string& path);
ConverterSettings ReadConverterSettings(const std::string& path);

LevelAllowance FindLevelAllowance(const ConverterSettings& settings, const std::string& level_text);

// Item 4 of the first time-limits line whose item 1 is the password (ignoring case) or whose
// item 2 is the security level; of the last line when none is; empty for an empty file.
std::string FindMaxAllowedTime(const std::string& time_limits, const std::string& password, int level);

}  // namespace tardex::dropcvt
