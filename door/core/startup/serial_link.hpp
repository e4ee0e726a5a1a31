#pragma once
// The caller's line: reopened with the caller's speed and framing, watched for carrier, and left
// with DTR raised on every exit.
#include <string>

namespace tardex {

struct Session;
struct SerialLink;
struct CallerValues;
struct SessionState;

void OpenSerialLink(Session& s);

// What kind of line the caller is on, as the programs the door runs are told it: "serial" (a
// port), "socket" (a TCP connection the door serves), "stdio" (the door's standard input and
// output, which the board may change on the way) or "local" (no line).
std::string LineKindText(const CallerValues& values);

// Whether the board turns every LF the door writes into CR LF before the caller gets it, as the
// sysop said; a local session has no line to rewrite.
bool LineEndsRewritten(const CallerValues& values);
// The sysop says the board re-encodes every byte the door writes (--recoded-line): no transfer
// passes, and the download link is the way to a file. Never on a local session.
bool LineRecoded(const CallerValues& values);

// The text of the open request, "COM1:2400,N,8,1,CS,DS,CD", as the sysop would write it.
std::string OpenRequestText(const SerialLink& link);

}  // namespace tardex
