#include "converter/converter_fault.hpp"

#include <cstring>

namespace tardex::dropcvt {

ConverterFault UnreadableFile(const std::string& path, int err) {
  return ConverterFault("cannot read " + path + ": " + std::strerror(err));
}

}  // namespace tardex::dropcvt
