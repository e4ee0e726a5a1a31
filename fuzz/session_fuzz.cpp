// A whole session on the usual board, with the caller's answer to every prompt taken from the
// input (and now and then a key the sysop presses; see AnswerWaiter). The first line chooses the
// session: "L" a local start, "K" a caller at the board's console, "F" transfers that fail,
// "T" a caller with three minutes left, "R" the one-line list layout, "U" no user file. Whatever
// is typed, no restore or send leaves its area's restore folder, the user file keeps its length,
// and the session ends.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string answers(reinterpret_cast<const char*>(data), size);
  const std::string flags = fuzz::TakeLine(answers);
  auto flag = [&](char c) { return flags.find(c) != std::string::npos; };

  testing::Board& board = fuzz::SharedBoard();
  fuzz::UsualBoard usual(board);
  if (flag('K')) usual.CallerLine(kLoginType) = "LOCAL";
  if (flag('T')) usual.CallerLine(kMinutesLeft) = "3";
  if (flag('R')) usual.SettingsLine(12) = "RBBS";
  if (flag('U')) usual.files["users.dat"] = std::nullopt;
  usual.Lay();
  fuzz::DoorRig rig(board);
  const std::string marker = board.Path("protocols/transfer.bad");
  rig.door.runner.effect = [&](const ProgramCall& call) {
    if (flag('F') && call.Argv.size() == 4 && call.Argv[1] != "RESTORE") fuzz::WriteFile(marker, "");
  };
  rig.Run(answers, flag('L') ? "LOCAL" : "");
  rig.CheckSession();
  return 0;
}
