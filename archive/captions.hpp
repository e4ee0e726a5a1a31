#pragma once
// The descriptions the area lists show: taken from a FILES.BBS or DESCRIPT.ION beside the file or
// a FILE_ID.DIZ inside it, made into one line of code page 437 text as the door sends it, and cut
// into the list's columns.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tardex::archive {

// One line of code page 437 text from a description as a volume holds it: UTF-8 text becomes
// code page 437 ("?" for what it lacks), otherwise the bytes are code page 437 already; escape
// sequences and control characters go, runs of blanks become one, and a DOS end-of-file mark
// ends the text.
std::string CaptionText(std::string_view raw);

// A name as the volume spells it (UTF-8, or bytes of any kind) in code page 437, for the
// catalogue's remarks and the hidden line of a list entry.
std::string NameInCp437(std::string_view name);

// The caption in at most `lines` lines of at most `width` characters, parted at blanks; a word
// longer than a line is cut. What does not fit is left off.
std::vector<std::string> WrapCaption(std::string_view caption, std::size_t width, std::size_t lines);

// The descriptions of a FILES.BBS ("NAME.EXT description", continued on lines that start with a
// blank or "|") or a DESCRIPT.ION ("name description", a name with blanks in double quotes), by
// the name in capitals.
using CaptionsByName = std::map<std::string, std::string>;
CaptionsByName ParseFilesBbs(std::string_view content);
CaptionsByName ParseDescriptIon(std::string_view content);

// A short line naming the file's kind and size, for a file nothing describes.
std::string PlainCaption(std::string_view name, std::uint64_t size);

// Thousands parted by commas: 154,210.
std::string GroupedNumber(std::uint64_t n);

}  // namespace tardex::archive
