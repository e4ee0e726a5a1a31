#include "formats/dorinfo.hpp"

#include <algorithm>

#include "formats/blanks.hpp"
#include "formats/line_fault.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

void WorkOutConnection(DorInfo& dor) {
  const std::string& speed_line = dor[kDorSpeed];
  // "57600", "115200" and "19200 BAUD,N,8,1" are read whole; a line that does not begin with a
  // digit gives its first four characters, as it always did.
  const std::size_t digits = std::min(speed_line.find_first_not_of("0123456789"), speed_line.size());
  dor.Speed = speed_line.substr(0, digits > 0 ? digits : 4);
  dor.LoginType = "REMOTE";
  // A speed of 0 is the board's console; the door needs some speed for its estimates.
  if (!speed_line.empty() && speed_line[0] == '0') {
    dor.LoginType = "LOCAL";
    dor.Speed = "9600";
  }
  // A caller on port 0 also sits at the console, whatever speed the board wrote.
  if (dor[kDorPort] == "COM0") dor.LoginType = "LOCAL";
}

std::string NumberText(const std::string& line) { return std::string(WithoutBlanks(line)); }

std::string GraphicsText(const std::string& graphics_line) {
  const std::string number = NumberText(graphics_line);
  if (number == "2") return "COLOR";
  if (number == "1" || number == "0") return "MONO";
  return "";
}

std::string DataBits(const std::string& speed_line) {
  return speed_line.size() < 3 ? "" : speed_line.substr(speed_line.size() - 3, 1);
}

}  // namespace

DorInfo ParseDorInfo(const std::string& file, const std::string& content) {
  const auto lines = LinesAtLeast(file, content, kDorInfoLines);
  DorInfo dor;
  for (int line = 1; line <= kDorInfoLines; ++line) dor[line] = lines[line - 1];
  dor.NamesTheSysop = EqualIgnoringCase(dor[kDorFirstName], "SYSOP");
  WorkOutConnection(dor);
  dor.Graphics = GraphicsText(dor[kDorGraphics]);
  dor.SecurityLevel = NumberText(dor[kDorSecurityLevel]);
  dor.MinutesLeft = NumberText(dor[kDorMinutesLeft]);
  dor.DataBits = DataBits(dor[kDorSpeed]);
  return dor;
}

}  // namespace tardex
