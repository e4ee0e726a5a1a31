/*
 * Opens libarchive readers, picks a text form for entry names, and pulls a short description out
 * of a nested archive. Both path functions go through NameOf, which prefers the stored bytes if
 * IsUtf8 accepts them. CaptionIn walks the headers of a reader its caller has opened, matches
 * names through MemberPathOf, and reads the first match.
 */
#include "archive/archive_entries.hpp"

#include <archive.h>
#include <archive_entry.h>

#include "platform/letter_case.hpp"

namespace tardex::archive {

namespace {

constexpr std::size_t kCaptionMax = 16 * 1024;
constexpr int kInnerEntriesLooked = 4096;

// Well-formed UTF-8: no stray or overlong bytes, no surrogates, nothing past U+10FFFF.
bool IsUtf8(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const int more = *p >= 0xC2 && *p <= 0xDF   ? 1
                     : (*p & 0xF0) == 0xE0      ? 2
                     : *p >= 0xF0 && *p <= 0xF4 ? 3
                                                : 0;
    if (more == 0) return false;
    // Keeps the lead byte's payload bits: for E2 82 AC, more is 2, the mask 0x0F leaves 2, and the
    // loop builds 0x82, then 0x20AC.
    char32_t code = *p & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      // The closing NUL fails this test too, so a sequence cut short never reads past the end.
      if ((p[k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[k] & 0x3F);
    }
    if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    p += more + 1;
  }
  return true;
}

// The name as the volume holds it needs no conversion when it is UTF-8 already (the program
// runs in a UTF-8 locale); any other is made UTF-8 as libarchive can.
std::string NameOf(const char* native, const char* utf8) {
  if (native && IsUtf8(native)) return native;
  const char* raw = utf8 ? utf8 : native;
  return raw ? raw : "";
}

bool IsCaptionFile(std::string path) {
  const auto slash = path.rfind('/');
  const std::string name = UpperCase(slash == std::string::npos ? path : path.substr(slash + 1));
  return name == "FILE_ID.DIZ" || name == "DESC.SDI";
}

}  // namespace

// The caller owns the reader and must open and free it.
struct ::archive* NewArchiveReader() {
  struct ::archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  return a;
}

std::string MemberPathOf(struct archive_entry* entry) {
  return NameOf(archive_entry_pathname(entry), archive_entry_pathname_utf8(entry));
}

std::string LinkPathOf(struct archive_entry* entry) {
  return NameOf(archive_entry_hardlink(entry), archive_entry_hardlink_utf8(entry));
}

std::optional<std::string> CaptionIn(struct ::archive* inner) {
  struct archive_entry* entry = nullptr;
  for (int n = 0; n < kInnerEntriesLooked; ++n) {
    const int r = archive_read_next_header(inner, &entry);
    if (r == ARCHIVE_EOF || r == ARCHIVE_FATAL) break;
    // A retry uses up one of the counted looks, so a reader that keeps asking for it cannot loop
    // forever.
    if (r == ARCHIVE_RETRY) continue;
    if (archive_entry_filetype(entry) != AE_IFREG || !IsCaptionFile(MemberPathOf(entry))) continue;
    std::string text(kCaptionMax, '\0');
    std::size_t got = 0;
    // One read may give less than asked, so reading goes on until the data ends or the buffer is
    // full; longer text is cut there.
    while (got < text.size()) {
      const la_ssize_t k = archive_read_data(inner, text.data() + got, text.size() - got);
      if (k < 0) return std::nullopt;
      if (k == 0) break;
      got += static_cast<std::size_t>(k);
    }
    text.resize(got);
    return text;
  }
  return std::nullopt;
}

}  // namespace tardex::archive
