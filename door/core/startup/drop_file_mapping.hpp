#pragma once
// Every drop file the door reads, turned into the caller values it uses (the CALLINFO.BBS line
// slots). This is the one place where DOOR32.SYS, DOOR.SYS and DORINFO1.DEF lines meet those
// slots; docs/drop-files.md holds the same mapping as a table.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/callinfo.hpp"

namespace tardex {

enum class DropFileKind { CallInfo, Door32, DoorSys, DorInfo };

// The kind a file's name says it is (the name alone, ignoring letter case): CALLINFO.BBS,
// DOOR32.SYS, DOOR.SYS or DORINFOn.DEF. Nothing for any other name.
std::optional<DropFileKind> DropFileKindOf(std::string_view path);

// The names to look for in a folder the board names, in this order: DOOR32.SYS, DOOR.SYS,
// DORINFOn.DEF (DORINFO1.DEF when no node is known), CALLINFO.BBS. A node's DORINFO file is never
// taken from another node's number.
std::vector<std::string> DropFileNames(int node);

// DOOR32.SYS line 1.
enum class CommType { Local = 0, Serial = 1, Telnet = 2 };

struct DropFile {
  DropFileKind Kind = DropFileKind::CallInfo;
  CallerInfo Caller;
  int Node = 0;  // 0: the file names no node
  // Which of the day's counts and allowances came with the file: lines 13 and 14 (files today,
  // files a day) and lines 15 and 16 (bytes today, KB a day). Where they did not, the door takes
  // them from its own ledger and allowance table.
  bool FileCounts = false;
  bool ByteCounts = false;
  // DOOR32.SYS only: the line the board hands over.
  CommType Comm = CommType::Local;
  int Handle = -1;
};

// Reads the text of a drop file of `kind`. `path` names the file in messages (and, for
// DORINFOn.DEF, gives the node); `sysop_name` replaces the caller's name when DORINFO1.DEF says
// SYSOP. Throws LineFault when the file is too short or a count is no number.
DropFile ParseDropFile(DropFileKind kind, const std::string& path, const std::string& content,
                       const std::string& sysop_name);

// The door's speed codes (CALLINFO.BBS line 2) and the speeds they stand for: 0 "2400", 1 "300",
// 2 "1200", 3 "9600". A drop file's speed becomes its code, "9" for any other speed; the door
// opens the caller's line at the speed of the code, none ("") for any other code.
std::string SpeedCodeFor(std::string_view speed);
std::string SpeedTextFor(float code);

}  // namespace tardex
