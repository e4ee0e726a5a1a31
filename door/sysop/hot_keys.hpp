#pragma once
// The sysop's hot keys. They are not interrupts: PollHotKeys is called after every write and on
// every turn of every wait, takes the hot keys from the keyboard and runs their actions to the
// end; every other key is kept for the input routines.
namespace tardex {

struct Session;
struct HotKeyBook;

// Gives the spine the sysop's side of the console: the hot keys and the status line.
void AttachSysopConsole(Session& s);
void InstallHotKeys(HotKeyBook& keys);
void PollHotKeys(Session& s);
[[noreturn]] void ReturnCallerToBbs(Session& s);
void AdjustCallerTime(Session& s, double seconds);

// The actions with their own routines.
void SysopChat(Session& s);
void DropToDos(Session& s);
void ShowUserRecord(Session& s);

}  // namespace tardex
