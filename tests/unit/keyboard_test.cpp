// The sysop's keys as the terminals of today send them.
#include "platform/keyboard.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tardex {
namespace {

using K = Key::Kind;

// Hot keys and unknown sequences carry no character, hence the 0.
Key Special(K kind) { return Key{kind, 0}; }

// Every key in the bytes, as the console takes them once nothing more follows.
std::vector<Key> DecodeAll(std::string bytes) {
  // DecodeKey removes what it decodes from its argument, so the loop works through this function's
  // own copy until no key is left.
  std::vector<Key> keys;
  while (auto key = DecodeKey(bytes, false)) keys.push_back(*key);
  // With no more bytes to come, DecodeKey must not hold anything back; a remainder here would be
  // input it still waits for.
  EXPECT_TRUE(bytes.empty());
  return keys;
}

// Terminals differ in the bytes they send for one key, so several sequences must end in the same
// kind. Alt arrives as ESC before the letter, and its literals are split because d and D are hex
// digits that the \x1b escape would take in.
TEST(DecodeKey, HotKeysInEveryFormTheTerminalsSend) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"F2, xterm and tmux (SS3)", "\x1bOQ", {Special(K::F2)}},
      {"F2, rxvt and screen (CSI)", "\x1b[12~", {Special(K::F2)}},
      {"F2, Linux console", "\x1b[[B", {Special(K::F2)}},
      {"F7", "\x1b[18~", {Special(K::F7)}},
      {"F10", "\x1b[21~", {Special(K::F10)}},
      {"cursor up", "\x1b[A", {Special(K::CursorUp)}},
      {"cursor up, application mode", "\x1bOA", {Special(K::CursorUp)}},
      {"cursor down", "\x1b[B", {Special(K::CursorDown)}},
      {"cursor down, application mode", "\x1bOB", {Special(K::CursorDown)}},
      {"Alt+D",
       "\x1b"
       "d",
       {Special(K::AltD)}},
      {"Alt+Shift+D, or Alt+D with Caps Lock",
       "\x1b"
       "D",
       {Special(K::AltD)}},
      {"keys typed in one burst",
       "\x1bOQ\x1b[18~\x1b[21~\x1b[A",
       {Special(K::F2), Special(K::F7), Special(K::F10), Special(K::CursorUp)}},
      {"hot keys among characters", "a\x1b[21~b", {Key::Char('a'), Special(K::F10), Key::Char('b')}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.keys) << c.what;
}

// A sequence that is no hot key comes out as a single Other. Its letters and digits must not leak
// out as typed characters: in "\x1bO2Qx" everything up to Q is one key and only the x is text.
TEST(DecodeKey, OrdinaryAndOtherKeys) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"a lone ESC", "\x1b", {Key::Char('\x1b')}},
      {"ESC pressed before a cursor key", "\x1b\x1b[A", {Key::Char('\x1b'), Special(K::CursorUp)}},
      {"Backspace sends DEL", "\x7f", {Key::Char('\b')}},
      {"Ctrl+H", "\b", {Key::Char('\b')}},
      {"Enter", "\r", {Key::Char('\r')}},
      {"a code page 437 byte", "\x81", {Key::Char('\x81')}},
      {"F1 of the Linux console is no hot key", "\x1b[[A", {Special(K::Other)}},
      {"F5", "\x1b[15~", {Special(K::Other)}},
      {"Ctrl+Up is no hot key", "\x1b[1;5A", {Special(K::Other)}},
      {"Shift+F2 with a modifier digit leaves no letter behind",
       "\x1bO2Qx",
       {Special(K::Other), Key::Char('x')}},
      {"another Alt key", "\x1bx", {Special(K::Other)}},
      {"a sequence cut short by the next key",
       "\x1b[\x1b"
       "d",
       {Special(K::Other), Special(K::AltD)}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.keys) << c.what;
}

TEST(DecodeKey, WaitsForTheRestOfASequence) {
  // Each start could still grow into a longer key; even ESC alone may be the Escape key or the
  // beginning of any sequence here.
  for (const std::string start : {"\x1b", "\x1b[", "\x1b[2", "\x1bO", "\x1b[["}) {
    std::string pending = start;
    EXPECT_FALSE(DecodeKey(pending, true).has_value()) << start;
    // The bytes stay in place while waiting, so the caller can append the next ones and ask again.
    EXPECT_EQ(pending, start);
  }
  std::string pending = "\x1b[2";
  ASSERT_FALSE(DecodeKey(pending, true));
  // Together the two pieces make "\x1b[21~", the F10 of the terminals above.
  pending += "1~";
  EXPECT_EQ(DecodeKey(pending, true), Special(K::F10));
  EXPECT_TRUE(pending.empty());
  // When nothing more comes, what is there is taken as it stands.
  pending = "\x1b[2";
  // The three bytes give one Other, not an ESC followed by a typed [ and 2.
  EXPECT_EQ(DecodeKey(pending, false), Special(K::Other));
  EXPECT_TRUE(pending.empty());
}

}  // namespace
}  // namespace tardex
