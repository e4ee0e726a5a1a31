#include "converter/converter_fault.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_names.hpp"

namespace tardex::dropcvt {

ConverterFault UnreadableFile(const std::string& path, int err) {
  return ConverterFault("cannot read " + path + ": " + std::strerror(err));
}

std::string ReadConverterFile(const std::string& path) {
  auto content = ReadWholeFile(path);
  if (!content) throw UnreadableFile(path, errno);
  return std::move(*content);
}

}  // namespace tardex::dropcvt
