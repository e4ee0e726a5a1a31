#pragma once
// Every screen is sent and every answer read through these; they keep the watchdogs going (time
// checks after each output, carrier and hot keys at every wait).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.hpp"

namespace tardex {

struct Session;
struct SessionDevices;

// Whether a text is the door's own or came from outside (the caller, a drop file): outside text
// reaches the caller as it stands but is never obeyed by the sysop's terminal.
enum class Origin { Door, Outside };

void SendLine(Session& s, std::string_view text, Origin origin = Origin::Door);
void SendText(Session& s, std::string_view text, Origin origin = Origin::Door);
void SendColoured(Session& s, std::string_view text, Origin origin = Origin::Door);
std::string ReadLine(Session& s, std::string_view prompt);
// The caller's answer to a menu or a question, in upper case: a menu takes "q" as it takes "Q".
std::string ReadAnswer(Session& s, std::string_view prompt);
Key GetKey(Session& s);
// A key from the caller or the sysop's keyboard, waiting (without the inactivity limit: the screen
// that waits so has an end of its own) until the clock reads `until`; nothing when none came.
std::optional<Key> KeyBefore(Session& s, double until);
void PressAnyKey(Session& s);
void PressEnterToContinue(Session& s);
void ClearScreen(Session& s);
// Both screens cleared as ClearScreen does, without the sysop status line (the chat's clear).
void ClearWithoutStatusLine(Session& s);
std::string CursorTo(int row, int col);
void WaitSeconds(Session& s, int n);

// A fixed picture: each line through SendLine.
void SendPicture(Session& s, const std::vector<std::string>& lines);

// Raw writes, without counting or checks.
void ToLocal(SessionDevices& d, std::string_view text);
void ToCaller(Session& s, std::string_view bytes);
// Waits until the caller's line has taken everything the door sent, for a program that writes to
// the line itself. A line that takes nothing ends the session as a lost carrier does.
void FinishSending(Session& s);
// What the door has written so far goes out now, ahead of work that keeps the door busy for a
// while without waiting (every wait sends it anyway).
void FlushOutput(SessionDevices& d);

// A word to the sysop the caller need not see (a restore that could not start): on the local
// console only, at `row`, in the free rows below the result screens. `text` may hold outside names.
void NoteForSysop(LocalConsole& console, int row, std::string_view text);

// The column at which a text of `length` characters stands centred (the number given to CursorTo).
int CentredColumn(std::size_t length);

// How many counted outputs the pager lets pass between two inputs before it asks the caller to
// press Enter. No fixed screen or flow of the door comes near it.
constexpr int kPagerLines = 400;

}  // namespace tardex
