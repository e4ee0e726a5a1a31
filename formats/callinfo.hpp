#pragma once
// CALLINFO.BBS: the drop file through which the board hands its caller to the door.
// One value per line, each known only by its line number; CR LF line ends.
#include <array>
#include <string>
#include <vector>

namespace tardex {

// The line numbers of the fields both programs use.
enum CallerLine : int {
  kCallerName = 1,
  kSpeedCode = 2,
  kLocation = 3,
  kSecurityLevel = 4,
  kMinutesLeft = 5,
  kGraphicsMode = 6,
  kPassword = 7,
  kUserNumber = 8,
  kTimeEntered = 10,
  kDownloadsToday = 13,
  kDownloadsAllowed = 14,
  kDownloadedToday = 15,
  kKbAllowed = 16,
  kPhoneNumber = 17,
  kLastCalled = 18,
  kProtocolName = 20,
  kTimesOn = 22,
  kLinesPerPage = 23,
  kLastMessageRead = 24,
  kTotalUploads = 25,
  kTotalDownloads = 26,
  kDataBits = 27,
  kLoginType = 28,
  kComPort = 29,
  kBirthDate = 30,
  kLineSpeed = 31,
};

constexpr int kCallerSlots = 40;     // the door keeps lines 1 to 40
constexpr int kConverterLines = 38;  // the converter writes exactly 38

struct CallerInfo {
  std::array<std::string, kCallerSlots + 1> Lines{};  // [0] unused

  const std::string& operator[](int line) const { return Lines.at(line); }
  std::string& operator[](int line) { return Lines.at(line); }
};

// Splits a DOS text file into its lines: CR LF or a lone LF ends a line; a last line without an
// end still counts; a Ctrl+Z ends the file.
std::vector<std::string> SplitTextLines(const std::string& content);

// Fills the slots from the file's text, line 1 first; lines after the 40th are ignored.
CallerInfo ParseCallerInfo(const std::string& content);

// The file's text for the first 38 lines, each ended by CR LF; a line feed or end-of-file mark
// inside a value is written as a blank.
std::string FormatCallerInfo(const CallerInfo& info);

}  // namespace tardex
