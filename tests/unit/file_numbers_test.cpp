// The numbers a caller answers under a list of files: one, several, ranges, and what is refused.
#include "door/catalogue/file_numbers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tardex {
namespace {

TEST(FileNumbers, TakesNumbersAndRangesInTheCallersOrder) {
  const struct {
    std::string answer;
    std::size_t count;
    std::vector<std::size_t> numbers;
  } cases[] = {
      {"3", 12, {3}},
      {"0003", 12, {3}},
      {"1,3,12", 12, {1, 3, 12}},
      {"2-5 9", 12, {2, 3, 4, 5, 9}},
      {" 7 , 2 ", 12, {7, 2}},
      {"4,,5", 12, {4, 5}},
      {"5\t6", 12, {5, 6}},
      {"9 1-3", 12, {9, 1, 2, 3}},
      {"3 3 1-4", 12, {3, 1, 2, 4}},  // a file named twice is taken once, where first named
      {"6-6", 12, {6}},
      {"1-500", 500, {}},  // filled in below
      // Anything that is not a number of the list refuses the whole answer.
      {"", 12, {}},
      {" , ", 12, {}},
      {"0", 12, {}},
      {"13", 12, {}},
      {"2-13", 12, {}},
      {"5-2", 12, {}},
      {"1,x", 12, {}},
      {"-3", 12, {}},
      {"3-", 12, {}},
      {"1-2-3", 12, {}},
      {"12345", 99999, {}},
      {"Q", 12, {}},
      {"+1", 12, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> expected = c.numbers;
    if (c.answer == "1-500")
      for (std::size_t n = 1; n <= 500; ++n) expected.push_back(n);
    EXPECT_EQ(FileNumbers(c.answer, c.count), expected) << '"' << c.answer << '"';
  }
}

}  // namespace
}  // namespace tardex
