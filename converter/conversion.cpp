/*
 * Turns what the converter has gathered about the caller into the lines of CALLINFO.BBS.
 * BuildCallerInfo only maps a finished Conversion to numbered lines, so the drop file, the
 * allowances, the user number and the record must already be filled in. WriteCallerInfo then
 * formats those lines and replaces the file. The two text helpers also serve the display screen,
 * and IntelligenceText is not used for the file at all.
 */
#include "converter/conversion.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "converter/converter_fault.hpp"
#include "formats/number_text.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"

namespace tardex::dropcvt {

std::string ProtocolText(char letter) {
  switch (UpperLetter(letter)) {
    case 'Y':
      return "YMODEM";
    case 'X':
      return "XMODEM";
    case 'Z':
      return "ZMODEM";
    case 'C':
      return "CRC/XMODEM";
    case 'B':
      return "BAT YMODEM";
    default:
      return "NONE";
  }
}

// The level is compared as text, not as a number, so "7" matches while "07" or " 7" gives the
// empty text, as does any level outside 1 to 10.
std::string IntelligenceText(const std::string& level_text) {
  static constexpr std::pair<std::string_view, std::string_view> kTexts[] = {
      {"10", "BEYOND Genius"}, {"9", "Genius"},  {"8", "Can possibly multiply"}, {"7", "Can possibly add"},
      {"6", "Average"},        {"5", "Some"},    {"4", "Peanut Brains"},         {"3", "Shit 4 Brains"},
      {"2", "Airhead"},        {"1", "Dipshit"},
  };
  for (const auto& [level, text] : kTexts)
    if (level_text == level) return std::string(text);
  return "";
}

CallerInfo BuildCallerInfo(const Conversion& c) {
  const CallerRecord& r = c.Record;
  CallerInfo info;
  // Every line the converter writes starts as "0", so a line with no assignment below still holds
  // a value. The range runs from 1 to kConverterLines inclusive, and element 0 is left alone.
  std::fill(info.Lines.begin() + 1, info.Lines.begin() + kConverterLines + 1, std::string("0"));
  info[kCallerName] = c.FirstName + " " + c.LastName;
  info[kLocation] = c.Dor[kDorCity];
  info[kSecurityLevel] = std::to_string(r.SecurityLevel);
  info[kMinutesLeft] = c.Dor.MinutesLeft;
  info[kGraphicsMode] = c.Dor.Graphics;
  info[kPassword] = r.Password;
  info[kUserNumber] = std::to_string(c.UserNumber);
  info[9] = c.Dor.MinutesLeft;
  info[kDownloadsToday] = BareNumberText(r.DownloadsToday);
  info[kDownloadsAllowed] = c.Allowance.DownloadAllowance;
  info[kDownloadedToday] = BareNumberText(r.DownloadedToday);
  info[kKbAllowed] = c.Allowance.KbAllowance;
  info[kProtocolName] = ProtocolText(r.ProtocolLetter);
  info[kTimesOn] = std::to_string(r.CallCount);
  info[kLinesPerPage] = std::to_string(r.LinesPerPage);
  info[kLastMessageRead] = std::to_string(r.HighestMessageRead);
  info[kTotalUploads] = std::to_string(r.TotalUploads);
  info[kTotalDownloads] = std::to_string(r.TotalDownloads);
  info[kDataBits] = c.Dor.DataBits;
  info[kLoginType] = c.Dor.LoginType;
  info[kComPort] = c.Dor[kDorPort];
  info[kLineSpeed] = c.Dor.Speed;
  return info;
}

void WriteCallerInfo(const std::string& path, const CallerInfo& info) {
  if (!ReplaceFileAtomically(path, FormatCallerInfo(info))) throw UnwritableFile(path, errno);
}

}  // namespace tardex::dropcvt
