// tardex.new's lines, any bytes at all: a line is one of the format or none, and what is read
// is written back as the same line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/first_seen.hpp"

using namespace tardex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  while (!content.empty()) {
    const auto end = content.find('\n');
    const std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    const auto read = ParseFirstSeenLine(line);
    if (!read) continue;
    if (read->Area < 1 || read->Area > 4 || read->Name.empty() || read->Volume.empty() || read->Path.empty())
      std::abort();
    std::string again = FirstSeenLine(*read);
    if (again.back() != '\n') std::abort();
    again.pop_back();
    const auto back = ParseFirstSeenLine(again);
    if (!back || back->Area != read->Area || back->Name != read->Name || back->Moment != read->Moment ||
        back->Volume != read->Volume || back->Path != read->Path || back->Size != read->Size ||
        back->Date != read->Date)
      std::abort();
  }
  return 0;
}
