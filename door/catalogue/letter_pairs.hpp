#pragma once
// Where the words of a search may stand in an area list: two of the rarest bytes of one word, at
// their distance apart, letter case ignored, looked for many bytes at a time in the same pass
// that counts the line ends before them, so that the lines where no word can stand are never
// looked at one by one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tardex {

// The two bytes of a word (the words each in capitals, none empty) least likely to stand both in
// a description: bytes `at` and `at + apart` of words[word]. Two bytes apart are as good as
// unrelated, where two next to each other are often a common pair of letters. Where every word is
// one byte long, the rarest byte alone (`apart` 0).
struct WordPair {
  std::size_t Word = 0;
  std::size_t At = 0;
  std::size_t Apart = 0;
};

WordPair RarestPair(const std::vector<std::string>& words);

class PairFinder {
 public:
  PairFinder(const std::vector<std::string>& words, const WordPair& pair);

  // The first place from `p` where the pair's first byte stands and its second after it, both
  // before `end`, or nullptr; the
  // line ends passed over on the way are added to `lines`. A byte is taken with its 0x20 bit
  // set, as both cases of a letter are, so some places found hold no letter of the pair (a LF,
  // for one, where the pair holds a star): the caller looks at each place.
  const char* Find(const char* p, const char* end, std::size_t& lines) const;

 private:
  std::uint8_t first_;
  std::uint8_t second_;
  std::size_t apart_;
};

}  // namespace tardex
