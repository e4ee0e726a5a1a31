/*
 * Two fstat calls decide, so separate opens of one file also match.
 */
#include "platform/same_file.hpp"

#include <sys/stat.h>

namespace tardex {

bool SameOpenFile(int a, int b) {
  struct stat sa, sb;
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace tardex
