#pragma once
// The session clock and the watchdogs that give the line back to the board: time up, carrier
// gone, and the warnings of the last minutes.
#include <string>
#include <string_view>

#include "door/core/spine/terminal.hpp"

namespace tardex {

struct Session;
struct SessionDevices;

// Whole seconds on the session's timeline (it runs on through midnight).
double SessionSeconds(const SessionDevices& d);
// Both repeat the text just sent; `origin` says whether the sysop's terminal may obey it.
void CheckTimeLimit(Session& s, std::string_view just_sent, Origin origin = Origin::Door);
void WarnTimeLeft(Session& s, std::string_view just_sent, Origin origin = Origin::Door);
void CheckCarrier(Session& s);
// Ends the session when the board has told the door to end; CheckCarrier does this first.
void CheckEndRequest(Session& s);
void ShowTimeLeft(Session& s);
// The caller's whole minutes left, as the status line shows them (45, -2).
float MinutesLeft(Session& s);

}  // namespace tardex
