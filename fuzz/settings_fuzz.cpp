// tardex.cfg, any bytes at all: read as 16 lines (a short file is a reported failure, never a
// crash), and a whole session on it (names, levels, the list layout, the port speed) ends.
#include <cstdint>
#include <string>

#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/core/startup/settings.hpp"
#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  testing::Board& board = fuzz::SharedBoard();
  fuzz::UsualBoard usual(board);
  usual.files["tardex.cfg"] = content;
  usual.Lay();
  try {
    ReadSettings(board.Path("tardex.cfg"));
  } catch (const RunError&) {
  }
  fuzz::DoorRig rig(board);
  // The menu, every area, help, and the way out; no download, since the fuzzed folders and
  // restore paths could name anything.
  rig.Run("\r1\r\r\r2\r\r\r3\r\r\r4\r\r\rH\r\r\rX\r");
  rig.CheckSession();
  return 0;
}
