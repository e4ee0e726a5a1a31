// The door's catalogue search as a command, for timing beside cat and grep:
//   catalogue_bench_search NAME TLIST1.TXT TLIST2.TXT ...
// searches the catalogues in order as a file request does, says what it found, and reports the
// time taken and the largest resident size the process reached.
#include <chrono>
#include <cstdio>
#include <string>

#include "door/catalogue/catalogue_search.hpp"
#include "door/core/records/errors.hpp"
#include "search_cost.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s NAME CATALOGUE...\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  int found_in = 0;
  std::optional<tardex::CatalogueMatch> match;
  try {
    for (int i = 2; i < argc && !match; ++i) {
      match = tardex::SearchCatalogue(argv[i], argv[1]);
      if (match) found_in = i - 1;
    }
  } catch (const tardex::RunError& error) {
    std::fprintf(stderr, "%s\n", error.Detail.c_str());
    return 2;
  }
  if (match)
    std::printf("found in catalogue %d: %s %s\n", found_in, match->FileName.c_str(), match->SizeText.c_str());
  else
    std::printf("not found\n");
  ReportSearchCost(start);
  return match ? 0 : 1;
}
