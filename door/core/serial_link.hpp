#pragma once
// The caller's line: reopened with the caller's speed and framing, watched for carrier, and left
// with DTR raised on every exit.
#include <string>

namespace tardex {

struct Session;

void OpenSerialLink(Session& s);

// The text of the open request, "COM1:2400,N,8,1,CS,DS,CD", as the sysop would write it.
std::string OpenRequestText(Session& s);

}  // namespace tardex
