// CALLINFO.BBS, any bytes at all. The door keeps lines 1 to 40; what the converter would write of
// them reads back the same; and a whole session on the file (speed, port, minutes, levels,
// allowances, user number) ends, downloads included, with the user file's length kept.
#include <cstdint>
#include <string>

#include "formats/callinfo.hpp"
#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const CallerInfo info = ParseCallerInfo(content);
  const CallerInfo again = ParseCallerInfo(FormatCallerInfo(info));
  for (int line = 1; line <= kCallerSlots; ++line) {
    const std::string expected = line <= kConverterLines ? info[line] : std::string();
    if (again[line] != expected)
      fuzz::Finding("caller file line " + std::to_string(line) + " does not read back");
  }

  testing::Board& board = fuzz::SharedBoard();
  fuzz::UsualBoard usual(board);
  usual.files["CALLINFO.BBS"] = content;
  usual.Lay();
  fuzz::DoorRig rig(board);
  rig.Run("\rD\rSMALL.TXT\rZ\r\rY\rTOOLS.ZIP\rM\r\rM\r1\r\r\rX\r");
  rig.CheckSession();
  return 0;
}
