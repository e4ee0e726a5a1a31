#pragma once
// Whether two descriptors lead to one open file: the same device and inode, whatever numbers they
// have (inetd hands the door one socket as 0, 1 and 2 alike).
namespace tardex {

// False when either cannot be looked at.
bool SameOpenFile(int a, int b);

}  // namespace tardex
