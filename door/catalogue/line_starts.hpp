#pragma once
// Finding, in a block of a DOS text file, the next line that begins with one of a few bytes of
// interest, together with the end-of-file mark, in one pass over the block. A catalogue of
// millions of lines is searched at the speed it is read: the lines whose first byte cannot begin
// the name asked for are passed over many bytes at a time and never looked at one by one, with
// the widest vector compares the processor has, chosen when the door runs.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/letter_case.hpp"

namespace tardex {

// A DOS text ends at its first end-of-file mark (Ctrl+Z); what stands after it is not text.
constexpr char kEndOfFileMark = '\x1a';

// The vector compares' letter case: a letter and its other case are one value with this bit set
// (other bytes that fold onto a wanted one are looked at again and let go).
constexpr std::uint8_t kFold = 0x20;

// A second look at the lines whose first byte is of interest: asked once, when the finder is made,
// about every two-byte start such a line can have, so that the pass over a block lets most of
// those lines go on their second byte without leaving its stride.
class LineStartCheck {
 public:
  // A set of second bytes: bit (b & 63) of word b >> 6 stands for byte b.
  using Seconds = std::array<std::uint64_t, 4>;

  virtual ~LineStartCheck() = default;
  // False only when no line that begins with these bytes can be of interest.
  virtual bool MayBeWanted(std::string_view line_start) const = 0;
  // The second bytes with which a line that begins with `first` may be of interest: the same
  // answers as MayBeWanted gives about each of the 256 pairs, which is what this does unless a
  // check knows them at once.
  virtual Seconds SecondsAfter(char first) const;

  static void Add(Seconds& seconds, char c) {
    const auto b = static_cast<unsigned char>(c);
    seconds[b >> 6] |= std::uint64_t{1} << (b & 63);
  }
  // Both cases of a letter, given in capitals; any other byte alone.
  static void AddEitherCase(Seconds& seconds, char upper) {
    if (UpperLetter(upper) == upper) Add(seconds, upper);
    if (LowerLetter(upper) != upper) Add(seconds, LowerLetter(upper));
  }
  static constexpr Seconds kEverySecond = {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0},
                                           ~std::uint64_t{0}};
};

class LineStartFinder {
 public:
  // `firsts`: the first bytes of the lines of interest, any number of them; `check`, when given,
  // turns lines down by their first two bytes.
  explicit LineStartFinder(std::string_view firsts, const LineStartCheck* check = nullptr);

  // The first byte in [from, to) that is either the end-of-file mark or a LF whose next byte is
  // one of the firsts (and whose line's first two bytes the check did not turn down, when both
  // are at hand); nullptr when there is none. The byte at `to` is read as the next byte of
  // the one before it, so it must be readable.
  const char* Find(const char* from, const char* to) const;

  bool Wanted(char c) const { return firsts_.Wanted[static_cast<unsigned char>(c)]; }

  // Everything the vector compares need to know of the firsts.
  struct Firsts {
    std::array<bool, 256> Wanted{};
    // With a check: bit (first << 8 | second) is set when a line may begin with those two bytes.
    bool ByPairs = false;
    std::array<std::uint64_t, 1024> Pairs{};
    // Each first with its 0x20 bit set, so that a letter and its other case are one value (other
    // bytes that fold onto a first are looked at and let go). Unused places repeat the first.
    std::array<std::uint8_t, 4> Folded{};
    // A folded first at the place of its low four bits, 0 elsewhere, when the folded firsts are
    // below 0x80 and differ in those bits: then one table lookup tells them.
    std::array<std::uint8_t, 16> ByLowBits{};
    // With a check, when the second bytes it lets through after any first are few: each of them
    // above the blank with its 0x20 bit set (unused places repeat one). Every byte up to the
    // blank passes, and so does the other case of each; the check itself decides after that.
    bool BySeconds = false;
    std::array<std::uint8_t, 4> Seconds{};
  };

 private:
  // How the vector compares tell the firsts: by the table of low bits, by comparing with two
  // folded firsts or with four, or not at all (the mark only, or firsts too many for them).
  enum class Way { MarkOnly, LowBits, TwoFirsts, FourFirsts, OneByOne };

  Firsts firsts_;
  Way way_ = Way::MarkOnly;
};

}  // namespace tardex
