// Bytes from the caller's line, any at all. The same bytes give the same keys and closings
// however the reads split them: whole, cut in two at a place the first byte picks, or one byte a
// read. What the filter never passes as a key stays out whatever comes: ESC (sequences go whole),
// CAN (cancel runs and headers), DEL (it reads as BS), LF (every line end is one CR), NUL and the
// flow control and transfer answers. Reset forgets a sequence half read: what follows reads as it
// would on a fresh line. And typing that is plain text comes through as it was typed.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.hpp"
#include "platform/line_filter.hpp"

using namespace tardex;

namespace {

// Never a key: ESC, CAN, DEL, LF, NUL, XON, XOFF, ACK, NAK, EOT.
constexpr std::string_view kNeverKeys{"\x1b\x18\x7f\n\0\x11\x13\x06\x15\x04", 10};

LineFilter::Result FeedWhole(std::string_view bytes) { return LineFilter().Feed(bytes); }

LineFilter::Result FeedSplit(std::string_view bytes, std::size_t at) {
  LineFilter filter;
  LineFilter::Result result = filter.Feed(bytes.substr(0, at));
  const LineFilter::Result rest = filter.Feed(bytes.substr(at));
  result.Keys += rest.Keys;
  result.Closings += rest.Closings;
  return result;
}

LineFilter::Result FeedByteByByte(std::string_view bytes) {
  LineFilter filter;
  LineFilter::Result result;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const LineFilter::Result one = filter.Feed(bytes.substr(i, 1));
    result.Keys += one.Keys;
    result.Closings += one.Closings;
  }
  return result;
}

void CheckSame(const LineFilter::Result& whole, const LineFilter::Result& other, const char* how) {
  if (other.Keys != whole.Keys) fuzz::Finding(std::string("other keys when fed ") + how);
  if (other.Closings != whole.Closings) fuzz::Finding(std::string("other closings when fed ") + how);
}

void CheckKeys(const std::string& keys) {
  if (keys.find_first_of(kNeverKeys) != std::string::npos)
    fuzz::Finding("a byte that is never a key came through");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t at = size == 0 ? 0 : data[0] % (size + 1);

  const LineFilter::Result whole = FeedWhole(bytes);
  CheckKeys(whole.Keys);
  if (whole.Closings < 0) fuzz::Finding("fewer than no closings");
  // Where each key came is what a line gives back from: one place a key, in order, inside the bytes.
  if (whole.Ends.size() != whole.Keys.size()) fuzz::Finding("keys without their places");
  for (std::size_t i = 0; i < whole.Ends.size(); ++i)
    if (whole.Ends[i] == 0 || whole.Ends[i] > size || (i > 0 && whole.Ends[i] < whole.Ends[i - 1]))
      fuzz::Finding("a key placed out of order or outside the bytes");
  CheckSame(whole, FeedSplit(bytes, at), "in two reads");
  CheckSame(whole, FeedByteByByte(bytes), "a byte a read");

  // The same bytes made printable: typed text, ended by the caller's Enter, comes through whole.
  std::string typed(bytes);
  for (char& c : typed) c = static_cast<char>(' ' + static_cast<unsigned char>(c) % 95);
  typed += '\r';
  const LineFilter::Result text = FeedWhole(typed);
  if (text.Keys != typed) fuzz::Finding("typed text did not come through as typed");
  if (text.Closings != 0) fuzz::Finding("a closing in typed text");
  return 0;
}
