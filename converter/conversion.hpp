#pragma once
// Everything the converter has worked out about the caller, and how it becomes the lines of
// CALLINFO.BBS.
#include <cstddef>
#include <string>

#include "converter/drop_files.hpp"
#include "converter/user_search.hpp"
#include "formats/callinfo.hpp"

namespace tardex::dropcvt {

struct Conversion {
  DorInfo Dor;
  std::string FirstName;  // the sysop's names from the settings file when the sysop is on
  std::string LastName;
  LevelAllowance Allowance;
  std::size_t UserNumber = 0;
  CallerRecord Record;
  std::string MaxAllowedTime;
};

std::string ProtocolText(char letter);
std::string IntelligenceText(const std::string& level_text);

CallerInfo BuildCallerInfo(const Conversion& conversion);

// Creates or replaces `path` with the 38 lines, each ended by CR LF; an old file stays whole
// until the new one is complete. Throws UnwritableFile when it could not be written.
void WriteCallerInfo(const std::string& path, const CallerInfo& info);

}  // namespace tardex::dropcvt
