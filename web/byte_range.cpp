/*
 * Turns the text of a Range header into the answer to give and the bytes to send. The checks run
 * from the header as a whole down to its numbers, and text that does not parse falls back to the
 * whole file. Only a range that parses but holds no byte of the file is Unsatisfiable, so syntax
 * is judged before size.
 */
#include "web/byte_range.hpp"

#include "formats/blanks.hpp"
#include "platform/letter_case.hpp"

namespace tardex::web {

namespace {

// Digits only, at most 18 of them: a number no file size reaches, with no overflow to guard.
std::optional<long long> Number(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

RangeChoice Whole(long long size) { return {RangeAnswer::Whole, 0, size}; }

}  // namespace

RangeChoice ChooseRange(std::optional<std::string_view> range, bool has_if_range, long long size) {
  if (!range || has_if_range || size <= 0) return Whole(size);
  const std::string_view value = WithoutBlanks(*range);
  constexpr std::string_view kUnit = "bytes=";
  if (value.size() < kUnit.size() || !EqualIgnoringCase(value.substr(0, kUnit.size()), kUnit)) return Whole(size);
  const std::string_view asked = WithoutBlanks(value.substr(kUnit.size()));
  if (asked.find(',') != std::string_view::npos) return Whole(size);
  const std::size_t dash = asked.find('-');
  if (dash == std::string_view::npos) return Whole(size);
  const std::string_view first_text = asked.substr(0, dash), last_text = asked.substr(dash + 1);
  if (first_text.empty()) {  // the last N bytes
    const std::optional<long long> suffix = Number(last_text);
    if (!suffix) return Whole(size);
    if (*suffix == 0) return {RangeAnswer::Unsatisfiable, 0, 0};
    // A suffix longer than the file is cut to it, or the first byte would be negative: 5000 of
    // 1000 bytes would begin at -4000.
    const long long length = *suffix < size ? *suffix : size;
    return {RangeAnswer::Part, size - length, length};
  }
  const std::optional<long long> first = Number(first_text);
  if (!first) return Whole(size);
  long long last = size - 1;
  if (!last_text.empty()) {
    const std::optional<long long> asked = Number(last_text);
    if (!asked || *asked < *first) return Whole(size);
    if (*asked < last) last = *asked;
  }
  // Past the end `last` lies below `first`: 5000-6000 of 1000 bytes would get a length of 999 -
  // 5000 + 1.
  if (*first >= size) return {RangeAnswer::Unsatisfiable, 0, 0};
  return {RangeAnswer::Part, *first, last - *first + 1};
}

}  // namespace tardex::web
