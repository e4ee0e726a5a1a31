#pragma once
// The sysop's hot keys, polled after every write and at every turn of a wait (no interrupts);
// their actions run to the end, and every other key is kept for the input routines.
namespace tardex {

struct Session;
struct HotKeyBook;
struct SessionDevices;

// Gives the spine the sysop's side of the console: the hot keys and the status line.
void AttachSysopConsole(SessionDevices& devices);
void InstallHotKeys(HotKeyBook& keys);
void PollHotKeys(Session& s);
[[noreturn]] void ReturnCallerToBbs(Session& s);
void AdjustCallerTime(Session& s, double seconds);

// The actions with their own routines.
void SysopChat(Session& s);
void DropToDos(Session& s);
void ShowUserRecord(Session& s);

}  // namespace tardex
