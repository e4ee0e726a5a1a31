// COM3.DEF and COM4.DEF, any bytes at all: a caller on COM3 (first byte even) or COM4 gets the
// port's registers from the file, each a 16-bit address or none, and modem lines are watched
// exactly when both are known.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string port = data[0] % 2 == 0 ? "COM3" : "COM4";
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  testing::Board& board = fuzz::SharedBoard();
  fuzz::UsualBoard usual(board);
  usual.CallerLine(kComPort) = port;
  usual.files[port + ".DEF"] = content;
  usual.Lay();
  fuzz::DoorRig rig(board);
  rig.Run("\rX\r");
  rig.CheckSession();
  const SerialLink& link = rig.door.session.Values.Run.Link;
  if (link.ControlRegister > 65535 || link.StatusRegister > 65535)
    fuzz::Finding("a register address beyond 16 bits: " + std::to_string(link.ControlRegister) + ", " +
                  std::to_string(link.StatusRegister));
  for (const SerialRequest& request : rig.door.opener.requests)
    if (request.ModemLines != (link.ControlRegister != 0 && link.StatusRegister != 0))
      fuzz::Finding("modem lines watched without both registers, or not watched with both");
  return 0;
}
