// The door's searches by a wildcard name and by words as a command, for timing beside cat:
//   find_bench_search pattern ANSWER TLIST1.TXT ...
//   find_bench_search words ANSWER AREA1.LST ... -- TLIST1.TXT ...
// runs the passes a file request makes for the answer (every catalogue for a wildcard; every area
// list, then the catalogues for the files found, for words), says how many files it found, and
// reports the time taken and the largest resident size the process reached.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "door/catalogue/file_finder.hpp"
#include "door/core/records/errors.hpp"
#include "search_cost.hpp"

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "pattern") != 0 && std::strcmp(argv[1], "words") != 0)) {
    std::fprintf(stderr, "usage: %s pattern ANSWER CATALOGUE... | words ANSWER LIST... -- CATALOGUE...\n",
                 argv[0]);
    return 2;
  }
  const bool words = std::strcmp(argv[1], "words") == 0;
  const std::string answer = argv[2];
  // For words: the lists, then after "--" the catalogues.
  std::vector<std::string> lists, catalogues;
  bool after_lists = !words;
  for (int i = 3; i < argc; ++i) {
    if (words && !after_lists && std::strcmp(argv[i], "--") == 0)
      after_lists = true;
    else
      (after_lists ? catalogues : lists).push_back(argv[i]);
  }
  const auto start = std::chrono::steady_clock::now();
  long total = 0;
  std::size_t listed = 0;
  try {
    if (!words) {
      tardex::PatternFinds finds;
      for (std::size_t n = 0; n < catalogues.size() && !finds.Exact; ++n)
        tardex::FindByPattern(catalogues[n], static_cast<int>(n % 4) + 1, answer, true, finds);
      total = finds.Total, listed = finds.Listed.size();
    } else {
      tardex::WordFinds finds;
      const auto search = tardex::SearchWords(answer);
      for (std::size_t n = 0; n < lists.size(); ++n)
        tardex::FindByWords(lists[n], static_cast<int>(n % 4) + 1, false, search, finds);
      if (finds.Total > 0)
        for (const auto& catalogue : catalogues) tardex::MarkOnTape(catalogue, finds.Listed);
      total = finds.Total, listed = finds.Listed.size();
    }
  } catch (const tardex::RunError& error) {
    std::fprintf(stderr, "%s\n", error.Detail.c_str());
    return 2;
  }
  std::printf("%ld found, %zu listed\n", total, listed);
  ReportSearchCost(start);
  return total > 0 ? 0 : 1;
}
