#pragma once
// Terminals whose settings the door changed (the sysop's console, a caller's pty on standard
// input), kept so that every exit puts them back: the normal end, an exception, and a crash
// or termination signal, whose handler can reach nothing but this table.
#include <initializer_list>

namespace tardex {

// Remembers the settings `fd` has now; false when it is no terminal.
bool SaveTerminalMode(int fd);
// Puts back what was saved for `fd` and forgets it.
void RestoreTerminalMode(int fd);
// Puts every saved terminal back; safe inside a signal handler.
void RestoreAllTerminalModes();

// The sysop's screen, whose scroll region, colours and cursor a dying door resets.
void SetScreenToReset(int fd);
// From now on these signals end any running program, put every saved terminal back and reset the
// sysop's screen, then end the door as they would have.
void RestoreTerminalsOn(std::initializer_list<int> signals);
// The crash signals, and the keyboard's interrupt and quit.
void RestoreTerminalsOnCrash();

}  // namespace tardex
