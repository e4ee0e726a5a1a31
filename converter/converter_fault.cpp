/*
 * Builds the faults that stop a conversion, so that each names the file and the system's reason in
 * the same form.
 */
#include "converter/converter_fault.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_names.hpp"

namespace tardex::dropcvt {

namespace {

ConverterFault FileFault(const char* doing, const std::string& path, int err) {
  return ConverterFault(std::string("cannot ") + doing + " " + path + ": " + std::strerror(err));
}

}  // namespace

ConverterFault UnreadableFile(const std::string& path, int err) { return FileFault("read", path, err); }

ConverterFault UnwritableFile(const std::string& path, int err) { return FileFault("write", path, err); }

std::string ReadConverterFile(const std::string& path) {
  auto content = ReadWholeFile(path);
  // This relies on ReadWholeFile leaving its reason in errno, so nothing may come between the two
  // lines.
  if (!content) throw UnreadableFile(path, errno);
  return std::move(*content);
}

}  // namespace tardex::dropcvt
