#pragma once
// Whether the door that made a link is still running. A link lives only while its caller is in
// the door; a door that was killed cannot close its links, so the server asks the system. The pid
// alone could by then be another program's: the process's start time tells the two apart.
namespace tardex::links {

// When process `pid` started, in clock ticks since boot (/proc/PID/stat); 0 when there is no
// such process or its start cannot be read.
long long ProcessStartTicks(int pid);

// Whether process `pid` runs and, where `started` is not 0, is the one that started then.
bool ProcessLives(int pid, long long started);

}  // namespace tardex::links
