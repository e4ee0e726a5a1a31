#include "platform/keyboard.hpp"

namespace tardex {

namespace {

Key Special(Key::Kind kind) { return Key{kind, 0}; }

bool IsParameter(char c) {
  return static_cast<unsigned char>(c) >= 0x30 && static_cast<unsigned char>(c) <= 0x3f;
}

bool IsFinal(char c) {
  return static_cast<unsigned char>(c) >= 0x40 && static_cast<unsigned char>(c) <= 0x7e;
}

// ESC [ params final: the key it stands for.
Key FromCsi(const std::string& params, char final) {
  if (params.empty()) {
    if (final == 'A') return Special(Key::Kind::CursorUp);
    if (final == 'B') return Special(Key::Kind::CursorDown);
    return Special(Key::Kind::Other);
  }
  if (final == '~') {
    if (params == "12") return Special(Key::Kind::F2);
    if (params == "18") return Special(Key::Kind::F7);
    if (params == "21") return Special(Key::Kind::F10);
  }
  return Special(Key::Kind::Other);
}

Key FromSs3(char c) {
  if (c == 'Q') return Special(Key::Kind::F2);
  if (c == 'A') return Special(Key::Kind::CursorUp);
  if (c == 'B') return Special(Key::Kind::CursorDown);
  return Special(Key::Kind::Other);
}

// Where the final byte of ESC O or ESC [ stands, after the parameter bytes from the third byte on.
// Nothing when the sequence is not whole: `key` then holds what it gave, nothing while more may
// follow, else Other (a sequence cut short leaves the byte that broke it to start the next key).
std::optional<std::size_t> FinalByteAt(std::string& pending, bool more_may_follow, std::optional<Key>& key) {
  std::size_t i = 2;
  while (i < pending.size() && IsParameter(pending[i])) ++i;
  if (i >= pending.size()) {
    if (!more_may_follow) {
      pending.clear();
      key = Special(Key::Kind::Other);
    }
    return std::nullopt;
  }
  if (!IsFinal(pending[i])) {
    pending.erase(0, i);
    key = Special(Key::Kind::Other);
    return std::nullopt;
  }
  return i;
}

// The Linux console's own function keys: ESC [ [ A (F1) to ESC [ [ E (F5).
Key FromLinuxConsole(char c) { return c == 'B' ? Special(Key::Kind::F2) : Special(Key::Kind::Other); }

}  // namespace

std::optional<Key> DecodeKey(std::string& pending, bool more_may_follow) {
  if (pending.empty()) return std::nullopt;
  const unsigned char first = static_cast<unsigned char>(pending[0]);
  if (first != 0x1b) {
    pending.erase(0, 1);
    // The Backspace key of today's terminals sends DEL; the door knows it as BS.
    return Key::Char(first == 0x7f ? '\b' : static_cast<char>(first));
  }
  if (pending.size() == 1) {
    if (more_may_follow) return std::nullopt;
    pending.erase(0, 1);
    return Key::Char('\x1b');
  }
  const char second = pending[1];
  if (second == '\x1b') {
    pending.erase(0, 1);
    return Key::Char('\x1b');
  }
  if (second == 'd' || second == 'D') {
    pending.erase(0, 2);
    return Special(Key::Kind::AltD);
  }
  if (second == 'O') {
    // Some terminals put a modifier digit before the final letter (ESC O 2 Q for Shift+F2).
    std::optional<Key> key;
    const auto i = FinalByteAt(pending, more_may_follow, key);
    if (!i) return key;
    const char c = pending[*i];
    pending.erase(0, *i + 1);
    return *i == 2 ? FromSs3(c) : Special(Key::Kind::Other);
  }
  if (second == '[') {
    if (pending.size() >= 3 && pending[2] == '[') {
      if (pending.size() < 4) {
        if (more_may_follow) return std::nullopt;
        pending.erase(0, 3);
        return Special(Key::Kind::Other);
      }
      const char c = pending[3];
      pending.erase(0, 4);
      return FromLinuxConsole(c);
    }
    std::optional<Key> key;
    const auto i = FinalByteAt(pending, more_may_follow, key);
    if (!i) return key;
    const std::string params = pending.substr(2, *i - 2);
    const char final = pending[*i];
    pending.erase(0, *i + 1);
    return FromCsi(params, final);
  }
  // ESC and another key: an Alt combination the door has no use for.
  pending.erase(0, 2);
  return Special(Key::Kind::Other);
}

}  // namespace tardex
