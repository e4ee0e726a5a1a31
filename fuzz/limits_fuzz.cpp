// The limits file test.txt, any bytes at all, for a caller whose level is the input's first line:
// at most eleven rows are read, reading stops at the caller's row, and the session ends. No
// download is asked for, since the file's first line names the user file the door would write.
#include <cstdint>
#include <string>

#include "door/download/eligibility.hpp"
#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string content(reinterpret_cast<const char*>(data), size);
  const std::string level = fuzz::TakeLine(content);
  testing::Board& board = fuzz::SharedBoard();
  fuzz::UsualBoard usual(board);
  usual.CallerLine(kSecurityLevel) = level;
  usual.files["test.txt"] = content;
  usual.Lay();
  fuzz::DoorRig rig(board);
  rig.Run("\r1\r\r\rH\r\rX\r");
  rig.CheckSession();
  const LevelLimits& limits = rig.door.session.Values.Limits;
  if (limits.Rows.size() > static_cast<std::size_t>(kMaxLimitRows))
    fuzz::Finding("more than eleven limit rows read: " + std::to_string(limits.Rows.size()));
  for (std::size_t i = 0; i + 1 < limits.Rows.size(); ++i)
    if (limits.Rows[i].Level == rig.door.session.Values.Caller[kSecurityLevel])
      fuzz::Finding("reading went on after the caller's row");
  return 0;
}
