#pragma once
// DORINFO1.DEF, the drop file of an RBBS board (DORINFOn.DEF for node n), and what its lines
// mean. The converter turns it into CALLINFO.BBS; the door can also read it itself.
#include <array>
#include <string>

namespace tardex {

constexpr int kDorInfoLines = 12;  // lines 1 to 12 are used

// The lines as the board wrote them, each taken whole, and what both programs make of them.
struct DorInfo {
  std::array<std::string, kDorInfoLines + 1> Lines{};  // [0] unused

  const std::string& operator[](int line) const { return Lines.at(line); }
  std::string& operator[](int line) { return Lines.at(line); }

  // The board calls its operator SYSOP (line 7, in any case); the door wants the person's name,
  // so both programs put the sysop's own names in its place.
  bool NamesTheSysop = false;
  // Line 5 begins with the speed; a speed of 0 is a caller at the board's console, and so is port 0.
  std::string Speed;      // the digits it begins with, "9600" for a caller at the console
  std::string LoginType;  // "LOCAL" or "REMOTE"
  // Lines 10 to 12 are numbers. The board writes a number with a blank in front, where a minus
  // sign would go (" 45"), but not every board or sysop does: each is read whole, blank or none,
  // and stands here without the blanks around it.
  std::string SecurityLevel;  // line 11
  std::string MinutesLeft;    // line 12
  // "COLOR" when line 10 is 2, "MONO" when it is 1 or 0, else empty.
  std::string Graphics;
  // The third character from the end of line 5 (the data bits), empty when the line is shorter.
  std::string DataBits;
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

// The one reader of the file, for the door and the converter alike. Throws LineFault when the
// file has fewer than 12 lines.
DorInfo ParseDorInfo(const std::string& file, const std::string& content);

}  // namespace tardex
