// Bytes from the sysop's terminal, any at all: decoding always moves on. With more bytes still to
// come, an unfinished sequence is left whole for them; once none follow, every byte becomes part
// of some key, and a key is never made of nothing.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.hpp"
#include "platform/keyboard.hpp"

using namespace tardex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const bool more_may_follow : {true, false}) {
    std::string pending = bytes;
    while (!pending.empty()) {
      const std::size_t before = pending.size();
      const std::string held = pending;
      const auto key = DecodeKey(pending, more_may_follow);
      if (!key) {
        if (!more_may_follow) fuzz::Finding("no key from bytes that have no more to wait for");
        if (pending != held) fuzz::Finding("an unfinished sequence was changed while waiting for its rest");
        break;
      }
      if (pending.size() >= before) fuzz::Finding("a key was decoded from no bytes");
      if (held.compare(held.size() - pending.size(), pending.size(), pending) != 0)
        fuzz::Finding("decoding changed the bytes after the key");
    }
  }
  return 0;
}
