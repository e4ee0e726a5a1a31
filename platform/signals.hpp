#pragma once
// The board ends a door with SIGTERM, or SIGHUP when the line or the sysop's terminal goes. The
// handlers only note the signal and wake whatever poll() the door sits in; the door then ends
// the program it is running, if any, and itself, the way every exit goes: files closed, the line
// left up. A crash signal ends the running program's process group before the door dies.
#include <sys/types.h>

namespace tardex {

// Takes SIGTERM and SIGHUP from here on.
void InstallEndSignals();
// True once one of them has come.
bool EndRequested();
// Readable once one of them has come; -1 before InstallEndSignals.
int EndSignalDescriptor();

// The process group of the program running now (0 when none), for the crash handler.
void NoteRunningGroup(pid_t group);
// From a signal handler: the running program's group gets SIGHUP, a moment, then SIGKILL.
void EndRunningGroupFromHandler();

}  // namespace tardex
