#pragma once
// A file the converter cannot do without is missing, unreadable or cut short, or CALLINFO.BBS
// cannot be written. The conversion stops, says which file and why, and leaves CALLINFO.BBS as it
// was.
#include <stdexcept>
#include <string>

namespace tardex::dropcvt {

struct ConverterFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "cannot read <path>: <the system's reason for errno>", and "cannot write ..." alike.
ConverterFault UnreadableFile(const std::string& path, int err);
ConverterFault UnwritableFile(const std::string& path, int err);

// The whole of the file at `path`; UnreadableFile when it cannot be read.
std::string ReadConverterFile(const std::string& path);

}  // namespace tardex::dropcvt
