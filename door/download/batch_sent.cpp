#include "door/download/batch_sent.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "door/core/records/errors.hpp"
#include "formats/callinfo.hpp"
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
  return ReadWholeFile(path);
}

std::vector<bool> ArrivedFiles(const std::vector<std::string>& paths, const std::optional<std::string>& list,
                               bool batch_ran, bool marked) {
  std::vector<bool> arrived(paths.size(), false);
  if (!batch_ran) return arrived;
  if (!list) {
    std::fill(arrived.begin(), arrived.end(), !marked);
    return arrived;
  }
  // A line the batch file ended with CR LF (a DOS tool's) names the same path.
  const std::vector<std::string> listed = SplitTextLines(*list);
  for (std::size_t i = 0; i < paths.size(); ++i)
    arrived[i] = std::find(listed.begin(), listed.end(), paths[i]) != listed.end();
  return arrived;
}

}  // namespace tardex
