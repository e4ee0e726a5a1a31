#pragma once
// The two rows at the foot of the sysop's screen: who is on, at what speed, how long is left, and
// the legend of the hot keys.
namespace tardex {

struct Session;

void DrawStatusBar(Session& s);

}  // namespace tardex
