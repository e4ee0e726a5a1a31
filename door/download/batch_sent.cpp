#include "door/download/batch_sent.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "door/core/records/errors.hpp"
#include "platform/file_names.hpp"

namespace tardex {

std::string SentListPath(const CallerValues& values) {
  const std::string name = values.Run.Node > 0 ? "batch" + std::to_string(values.Run.Node) + ".sent" : "batch.sent";
  return ResolvePath(values.Settings.ProtocolDir, name);
}

// A list of a batch before would count its files as this batch's.
void RemoveSentList(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
  throw FileError(path, errno);
}

std::optional<std::string> ReadSentList(const std::string& path) {
  auto text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  return text;
}

namespace {

// The list's lines; a line the batch file ended with CR LF (a DOS tool's) is the same path.
std::vector<std::string> ListedPaths(const std::string& list) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < list.size()) {
    std::size_t end = list.find('\n', from);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    from = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<bool> ArrivedFiles(const std::vector<std::string>& paths, const std::optional<std::string>& list,
                               bool batch_ran, bool marked) {
  std::vector<bool> arrived(paths.size(), false);
  if (!batch_ran) return arrived;
  if (!list) {
    std::fill(arrived.begin(), arrived.end(), !marked);
    return arrived;
  }
  const std::vector<std::string> listed = ListedPaths(*list);
  for (std::size_t i = 0; i < paths.size(); ++i)
    arrived[i] = std::find(listed.begin(), listed.end(), paths[i]) != listed.end();
  return arrived;
}

}  // namespace tardex
