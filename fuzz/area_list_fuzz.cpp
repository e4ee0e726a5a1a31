// AREA1.LST, any bytes at all, in the three-line layout (first byte even) or the board's one-line
// layout: the caller pages through the whole list (or quits it, when the second byte says so),
// and the session ends.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool rbbs = data[0] % 2 == 1;
  const bool quit = data[1] % 4 == 0;
  const std::string content(reinterpret_cast<const char*>(data) + 2, size - 2);
  testing::Board& board = fuzz::SharedBoard();
  fuzz::UsualBoard usual(board);
  usual.SettingsLine(12) = rbbs ? "RBBS" : "WILDCAT";
  usual.files["AREA1.LST"] = content;
  usual.Lay();
  std::string answers = "\r1\r";
  for (int page = 0; page < 40; ++page) answers += quit && page == 1 ? "Q\r" : "\r";
  answers += "X\r";
  fuzz::DoorRig rig(board);
  rig.Run(answers);
  rig.CheckSession();
  return 0;
}
