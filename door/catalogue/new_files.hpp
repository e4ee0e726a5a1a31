#pragma once
// The files that came onto the board since the caller's previous call, or in the last days he
// names: "/new" or "/new 30" at the file prompt. tardex-index keeps when each file first came in
// tardex.new beside the lists; the door lists them as the word search lists what it finds,
// newest first, and the caller takes one or several the same way.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/catalogue/search_answers.hpp"
#include "platform/devices.hpp"

namespace tardex {

struct WordFinds;

// Whether the answer asks for the new files: "/new" alone, or followed by a blank and a count of
// days, in any letter case. "/ new" (a blank after the slash) and "/news" are word searches.
bool IsNewFilesAsk(std::string_view answer);

// The largest count of days the caller may ask for.
inline constexpr int kMostNewDays = 9999;
// The first call counts back this many days.
inline constexpr int kFirstCallDays = 7;

// What "/new ..." asks: the days to count back, or none for "since the previous call". Nothing,
// and `fault` the caller's message, for what is not a count of 1 to 9999 days.
std::optional<std::optional<int>> NewFilesDays(std::string_view answer, std::string& fault);

// The first moment that counts as new, in seconds since 1970: `days` back from `now`, or the
// previous call's start, or a week back on the first call. Readings are of the board's local clock.
std::int64_t NewSince(std::optional<int> days, const ClockReading& now, const std::optional<ClockReading>& previous);

// The board's local reading as seconds since 1970.
std::int64_t SecondsOf(const ClockReading& reading);

// How reading tardex.new went.
enum class NewFilesRead { Read, NotKept, Unreadable };

// The files of `path` (tardex.new) that came at `since` or later, in areas whose `listed` is set,
// newest first: the first kListedMatches kept, all counted. `fault` says why for Unreadable.
NewFilesRead FindNewFiles(const std::string& path, std::int64_t since, const std::array<bool, 5>& listed,
                          WordFinds& finds, std::string& fault);

// "/new ...": the list, or a message when there is nothing to list.
SearchOutcome SearchNewFiles(Session& s, const SearchPlace& place, const std::string& answer);

}  // namespace tardex
