#pragma once
// Finding, in a block of a tape catalogue, the next line a wildcard name may match, by what its
// name and extension columns must hold: the lines that cannot match are passed over many bytes
// at a time and never looked at one by one, with the widest vector compares the processor has,
// chosen when the door runs.
#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/catalogue_line.hpp"

namespace tardex {

// Column 10 (9 from 0) holds the extension's first character.
constexpr std::size_t kExtensionColumn = kCatalogueExtension.Begin();

// The name and extension columns, where the bytes a line needs are looked for.
constexpr std::size_t kNeedColumns = kCatalogueExtension.End();
static_assert(kCatalogueName.First == 1 && kNeedColumns <= 16, "the name and extension fill one compare");

// What a line of interest shows in its first twelve columns.
struct LineNeeds {
  // Bytes it holds somewhere among them, each with its 0x20 bit set; none: any line.
  std::array<std::uint8_t, 2> Folded{};
  int Count = 0;
  // The extension's first character (0x20 bit set), where the name's extension begins with
  // one: column 10 holds it (in either case), or a blank that the extension's later columns follow.
  std::uint8_t ExtensionFirst = 0;
};

class WildcardLineFinder {
 public:
  explicit WildcardLineFinder(const LineNeeds& needs) : needs_(needs) {}

  // Whether the finder passes over lines at all; without needs every line is of interest.
  bool Picks() const { return needs_.Count > 0 || needs_.ExtensionFirst != 0; }

  // The start of the first line in [from, to) after a LF in it whose column 10, where the needs
  // name an extension's first, is before `to` and holds it or a blank, and whose first twelve
  // bytes of those before `to` hold every byte needed; nullptr when there is none. The bytes may
  // belong to the next lines, and a line so let through fails after: the caller looks at its
  // length.
  const char* Find(const char* from, const char* to) const;

  // The same of the line at `line`, of which `size` bytes can be read.
  bool MayHold(const char* line, std::size_t size) const;

 private:
  LineNeeds needs_;
};

}  // namespace tardex
