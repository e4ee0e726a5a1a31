// Descriptions as volumes hold them, any bytes at all: a FILES.BBS, a DESCRIPT.ION or a
// FILE_ID.DIZ becomes list lines of code page 437 text with no control character, cut to their
// columns; a name of any bytes gets a DOS alias.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/captions.hpp"
#include "archive/dos_names.hpp"

using namespace tardex::archive;

namespace {

void CheckLine(const std::string& text, std::size_t width) {
  if (text.size() > width) std::abort();
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
}

void CheckCaption(const std::string& raw) {
  const std::string caption = CaptionText(raw);
  CheckLine(caption, raw.size());  // a character becomes one byte, blanks and sequences fewer
  for (const std::string& line : WrapCaption(caption, 40, 2)) CheckLine(line, 40);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  CheckCaption(content);
  for (const auto& [name, caption] : ParseFilesBbs(content)) CheckCaption(caption);
  for (const auto& [name, caption] : ParseDescriptIon(content)) CheckCaption(caption);
  AliasBook book;
  const DosName first = book.Alias(content), second = book.Alias(content);
  DosName check;
  if (first.Text() == second.Text() || first.Stem.size() > 8 || first.Ext.size() > 3) std::abort();
  for (const DosName& n : {first, second})
    if (!AsDosName(n.Text(), check) || check.Text() != n.Text()) std::abort();
  return 0;
}
