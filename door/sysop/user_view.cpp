#include <cmath>
#include <string>

#include "door/core/records/session.hpp"
#include "door/core/records/door_name.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/spine/watchdogs.hpp"
#include "door/sysop/hot_keys.hpp"
#include "door/sysop/local_window.hpp"

namespace tardex {

namespace {

constexpr const char* kBrightCyan = "\x1b[1;36;40m";
constexpr const char* kBrightRed = "\x1b[1;31;40m";
constexpr const char* kYellow = "\x1b[1;33;40m";

struct RecordField {
  const char* Label;
  int Line;  // of the caller file
};

constexpr RecordField kRecordFields[] = {
    {"   Security Level      : ", kSecurityLevel}, {"   Location            : ", kLocation},
    {"   Time Door Entered   : ", kTimeEntered},   {"   Users Password      : ", kPassword},
    {"   Date of Birth       : ", kBirthDate},     {"   Phone Number        : ", kPhoneNumber},
    {"   Total Uploads       : ", kTotalUploads},  {"   Total Downloads     : ", kTotalDownloads},
    {"   Total Times On      : ", kTimesOn},       {"   Last called on      : ", kLastCalled},
};

// The values come from the caller file as they stand, so the sysop's terminal shows them
// without obeying them; the password only by its length.
void ShowRecord(Session& s) {
  ToLocal(s.Devices,
          std::string(kClearLocalWindow) + "\r\n" + kBrightCyan + "Displaying user status for " + kBrightRed);
  s.Devices.Console.WriteOutside(s.Values.Run.CallerName);
  ToLocal(s.Devices, "\r\n\r\n");
  for (const RecordField& field : kRecordFields) {
    ToLocal(s.Devices, std::string(kBrightCyan) + field.Label + kYellow);
    const std::string& value = s.Values.Caller[field.Line];
    if (field.Line == kPassword)
      ToLocal(s.Devices, std::string(value.size(), '*'));
    else
      s.Devices.Console.WriteOutside(value);
    ToLocal(s.Devices, "\r\n");
  }
  ToLocal(s.Devices, std::string("\r\n") + kBrightRed + "[Press any Key]");
}

// The caller's input is not read and the carrier is not watched meanwhile (only the board's word
// to end the door is); the other hot keys stay usable.
void AwaitSysopKey(Session& s) {
  while (true) {
    PollHotKeys(s);
    if (!s.State.HotKeys.LocalKeys.empty()) {
      s.State.HotKeys.LocalKeys.pop_front();
      return;
    }
    s.Devices.Waiter.WaitForInput(std::floor(s.Devices.Clock.Now()) + 1, nullptr);
    CheckEndRequest(s);
  }
}

}  // namespace

// The caller's time runs on while the sysop reads.
void ShowUserRecord(Session& s) {
  ToCaller(s, "\n\nPlease wait while " + s.Values.Settings.SysopFirstName + " views your user record.\r\n");
  ShowRecord(s);
  AwaitSysopKey(s);
  ToLocal(s.Devices, kClearLocalWindow);
  // No line feed: the door's next output to the caller overwrites this line.
  ToCaller(s, std::string("\aSysop is finished.  The ") + kDoorLabel + " will now resume.\r");
  ToLocal(s.Devices, std::string(kDoorLabel) + " has sucessfully resumed.\r\n");
}

}  // namespace tardex
