#pragma once
// Start-up's caller file: CALLINFO.BBS in CallInfoDir as always, or the drop file that -D names
// (a file, or a folder to look in), read into the caller values and the session's node and line.
#include <string>

#include "door/core/records/door_options.hpp"

namespace tardex {

struct Session;

// Fails (RunError, naming the file and, for a bad value, the line) when the file is missing, too
// short or holds a count that is no number, or names a line the door cannot serve.
void ReadDropFile(Session& s);

// The drop file -D stands for: the path itself, or the first of the known names found in that
// folder (ignoring letter case).
std::string LocateDropFile(Session& s);

// Before the door sets up its screens: the node of the drop file -D leads to, when -N gave none,
// so that the door's first words to the board's log name it; and when it is a DOOR32.SYS whose
// caller is on a telnet socket, and no line was named on the command line, that socket, so that
// the sysop's screen and the programs' messages keep off it (it may be descriptor 0, 1 or 2).
// Says nothing of a file it cannot read: start-up does.
void PeekDropFile(DoorOptions& options, const std::string& folder);

}  // namespace tardex
