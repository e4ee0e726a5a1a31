#pragma once
// The files a wildcard name or a word search found, numbered and shown a page at a time, with
// the area list's page prompt: the caller answers a number to take that file, Q to go back to
// the file request, or Enter for the next page. Several numbers (1,3 or 2-5 9) take a batch.
#include <string>
#include <vector>

namespace tardex {

struct Session;

struct ListedFile {
  std::string FileName;
  std::string SizeText;  // shown only for a file on tape
  std::string AreaName;
  bool OnTape = true;  // a file that no catalogue holds cannot be taken
};

// Entries on one page, one row each.
constexpr int kMatchesPerPage = 18;

// Shows the files found for the caller's answer (`total` of them, of which `files` are listed)
// and returns the places of those the caller took, in his order, or none when he went back.
std::vector<std::size_t> ChooseFromMatches(Session& s, const std::string& answer,
                                           const std::vector<ListedFile>& files, long total);

}  // namespace tardex
