/*
 * Builds the converter's screens as strings of text and cursor sequences; the caller does the
 * writing. File texts pass through ShownText before PlaceAt's sequences are joined to them,
 * because the filter would turn the escape character of a sequence into "?". DisplayScreen lays
 * out its two lists with Column, and ConvertingLines centres its three lines with CentredLine.
 */
#include "converter/converter_screen.hpp"

#include <utility>
#include <vector>

#include "formats/number_text.hpp"
#include "formats/numeric_value.hpp"
#include "platform/cp437.hpp"
#include "platform/letter_case.hpp"

namespace tardex::dropcvt {

namespace {

// Left labels are 18 characters wide, so a left value has columns 19 to 49, 31 characters, before
// the right column covers it.
constexpr int kRightColumn = 50;

using Rows = std::vector<std::pair<std::string_view, std::string>>;

// Rows are numbered from 1 in list order and each is placed by its own cursor sequence, so no line
// breaks are needed and moving an entry moves it on the screen.
std::string Column(const Rows& rows, int column, bool utf8_screen) {
  std::string text;
  int row = 1;
  for (const auto& [label, value] : rows)
    text += PlaceAt(row++, column) + ShownText(std::string(label) + value, utf8_screen);
  return text;
}

// The length is taken before ShownText, while a character is still one byte; after conversion to
// UTF-8 a letter may take several bytes and the line would start too far left.
std::string CentredLine(int row, const std::string& line, bool utf8_screen) {
  return PlaceAt(row, CentredColumn(line.size())) + ShownText(line, utf8_screen) + "\r\n";
}

}  // namespace

std::string ShownText(std::string_view outside, bool utf8_screen) {
  std::string safe(outside);
  for (char& c : safe) {
    // Plain char may be signed, and a byte such as 0x82 would then be negative and count as below
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || (!utf8_screen && byte >= 0x80 && byte < 0xa0)) c = '?';
  }
  // Conversion comes after the filter, which must see the single code page bytes. On a UTF-8
  // screen 0x80 to 0x9f were left in place because they become letters here.
  return utf8_screen ? Cp437ToUtf8(safe) : safe;
}

std::string PlaceAt(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

int CentredColumn(std::size_t length) {
  // The 39 characters of the first converting line give 20.5, which rounds to column 20; 37
  // characters give 21.5 and column 22. A length of 80 gives 0, which the next line raises to 1.
  const long long column = RoundHalfEven(40.0 - static_cast<double>(length) / 2.0);
  return column < 1 ? 1 : static_cast<int>(column);
}

std::string ConvertingLines(const Conversion& c, bool utf8_screen) {
  const std::string name = c.FirstName + " " + c.LastName;
  return CentredLine(10, "CONVERTING DORINFO1.DEF TO CALLINFO.BBS", utf8_screen) +
         CentredLine(11, name + " IS ENTERING DOOR AT " + c.Dor.Speed + " !", utf8_screen) +
         CentredLine(12,
                     "USING " + c.Dor.Graphics + " VIDEO MODE AT SEC. LEVEL " + c.Dor.SecurityLevel,
                     utf8_screen);
}

// City and security level come from the user record here, while ConvertingLines shows the level
// from the drop file, so the two screens can differ. The password appears only as stars, one for
// each character left after trimming.
std::string DisplayScreen(const Conversion& c, const std::string& time_of_day, bool utf8_screen) {
  const CallerRecord& r = c.Record;
  const std::string level = std::to_string(r.SecurityLevel);
  const Rows left = {
      {"Name:             ", c.FirstName + " " + c.LastName},
      {"Baud case:        ", "0"},
      {"From:             ", r.City},
      {"Sec. Lev:         ", level},
      {"Time Left:        ", c.Dor.MinutesLeft},
      {"Video Type:       ", c.Dor.Graphics},
      {"Password:         ", std::string(r.Password.size(), '*')},
      {"User Number:      ", std::to_string(c.UserNumber)},
      {"Time Logged in:   ", c.Dor.MinutesLeft},
      {"Current Time:     ", time_of_day},
      {"Last Called:      ", UpperCase(r.LastCalled)},
      {"Conf. Joined:     ", "0"},
      {"Todays D/L's:     ", BareNumberText(r.DownloadsToday)},
      {"Allowed D/L's:    ", c.Allowance.DownloadAllowance},
      {"Todays KB D/L'd:  ", BareNumberText(r.DownloadedToday)},
      {"Allowed KB's:     ", c.Allowance.KbAllowance},
      {"Intellegence:     ", IntelligenceText(level)},
      {"Max Allowed Time: ", c.MaxAllowedTime},
      {"Total D/L Bytes:  ", BareNumberText(r.TotalBytesDownloaded)},
  };
  const Rows right = {
      {"Help Level:          ", "NOVICE"},
      {"Protocol used:       ", ProtocolText(r.ProtocolLetter)},
      {"New Files Searched:  ", r.NewFilesMark},
      {"Total Calls:         ", std::to_string(r.CallCount)},
      {"Lines Per Page:      ", std::to_string(r.LinesPerPage)},
      {"Highest Read Msg.:   ", std::to_string(r.HighestMessageRead)},
      {"Total Uploads:       ", std::to_string(r.TotalUploads)},
      {"Total Downloads:     ", std::to_string(r.TotalDownloads)},
      {"Databits Using:      ", c.Dor.DataBits},
      {"Type of Login:       ", c.Dor.LoginType},
      {"Port:                ", c.Dor[kDorPort]},
      {"Date of Birth:       ", "0"},
      {"Connected at:        ", c.Dor.Speed},
      {"Connection is:       ", "TRUE"},
      {"Type of Connection:  ", "Normal"},
      {"Not Used             ", "0"},
      {"Node Number:         ", "1"},
      {"Door Number:         ", "1"},
  };
  // The right column is drawn last, so a long name or city runs under it rather than over it.
  return std::string(kBrightCyanOnBlack) + std::string(kClearScreen) + Column(left, 1, utf8_screen) +
         Column(right, kRightColumn, utf8_screen);
}

}  // namespace tardex::dropcvt
