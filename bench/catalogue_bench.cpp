// How fast the door turns a catalogue line into a name and searches a whole catalogue. A board's
// catalogues can hold hundreds of thousands of lines, and a name that is nowhere costs one full
// pass over all four.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "door/catalogue/catalogue_search.hpp"

namespace {

// Lines in the fixed columns, the way a tape listing writes them.
std::vector<std::string> MakeLines(int count) {
  static const char* const kExtensions[] = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF", "COM", "DOC"};
  static const char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::uint32_t state = 2024;
  auto random = [&state](std::uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  std::vector<std::string> lines;
  lines.reserve(count);
  for (int i = 0; i < count; ++i) {
    std::string name;
    for (std::uint32_t j = 0, n = 3 + random(6); j < n; ++j) name += kNameChars[random(37)];
    char line[96];
    std::snprintf(line, sizeof line, "%-8s %-3s%11u  %02u-%02u-%02u  %02u:%02u%c  checked by sysop",
                  name.c_str(), kExtensions[random(8)], random(2000000), 1 + random(12), 1 + random(28),
                  88 + random(8), 1 + random(12), random(60), random(2) ? 'a' : 'p');
    lines.push_back(line);
  }
  return lines;
}

// One catalogue file per size, written once and kept for the whole run.
const std::string& CatalogueOf(int count) {
  static std::map<int, std::string> paths;
  auto& path = paths[count];
  if (path.empty()) {
    char name[] = "/tmp/tardex-bench-catalogue-XXXXXX";
    const int fd = ::mkstemp(name);
    ::close(fd);
    path = name;
    std::ofstream out(path, std::ios::binary);
    for (const auto& line : MakeLines(count)) out << line << "\r\n";
  }
  return path;
}

void BM_CatalogueName(benchmark::State& state) {
  const auto lines = MakeLines(4096);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(tardex::CatalogueName(lines[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatalogueName);

void BM_NameMatches(benchmark::State& state) {
  const auto lines = MakeLines(4096);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(tardex::NameMatches(lines[i++ & 4095], "NOSUCHFL.ZIP"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NameMatches);

// The floor a search stands beside: the catalogue read in blocks as cat reads it, and nothing else.
void BM_ReadCatalogue(benchmark::State& state) {
  const std::string& path = CatalogueOf(static_cast<int>(state.range(0)));
  std::vector<char> block(128 * 1024);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0) bytes += n;
    ::close(fd);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadCatalogue)->Arg(250000)->Unit(benchmark::kMillisecond);

// A miss reads every line; "." is the name only lines of blanks give, so lines starting with a
// blank (none here) and empty lines are looked at.
void BM_SearchCatalogueMiss(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string& path = CatalogueOf(count);
  const std::string name = state.range(1) ? "NOSUCHFL.ZIP" : ".";
  std::ifstream probe(path, std::ios::binary | std::ios::ate);
  const auto bytes = static_cast<std::int64_t>(probe.tellg());
  for (auto _ : state) benchmark::DoNotOptimize(tardex::SearchCatalogue(path, name));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SearchCatalogueMiss)->ArgsProduct({{10000, 250000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int count : {10000, 250000}) std::remove(CatalogueOf(count).c_str());
  return 0;
}
