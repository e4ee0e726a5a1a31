#include "platform/line_filter.hpp"

namespace tardex {

namespace {

constexpr char kEot = 0x04;
constexpr char kAck = 0x06;
constexpr char kBs = 0x08;
constexpr char kLf = 0x0a;
constexpr char kCr = 0x0d;
constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
constexpr char kNak = 0x15;
constexpr char kCan = 0x18;  // also Zmodem's ZDLE
constexpr char kSub = 0x1a;
constexpr char kEsc = 0x1b;
constexpr char kDel = 0x7f;
constexpr char kPad = '*';
constexpr char kLfHigh = static_cast<char>(0x8a);  // LF with the parity bit, as Zmodem ends a hex header
constexpr char kCrHigh = static_cast<char>(0x8d);

// A hex header is the frame type and four data bytes, then the CRC: 14 digits in all.
constexpr int kHexHeaderDigits = 14;
// Binary headers: frame type, four data bytes and a 16-bit CRC ('A') or a 32-bit one ('C').
constexpr int kBinary16Bytes = 7;
constexpr int kBinary32Bytes = 9;
constexpr char kZfin = 8;
// An ESC string that never ends gives the line back after this many bytes.
constexpr int kLongestEscString = 256;

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Bytes of ANSI sequences (ECMA-48): parameters and intermediates, then one final byte.
bool IsParameterOrIntermediate(char c) { return Byte(c) >= 0x20 && Byte(c) <= 0x3f; }
bool IsIntermediate(char c) { return Byte(c) >= 0x20 && Byte(c) <= 0x2f; }
bool IsFinal(char c) { return Byte(c) >= 0x40 && Byte(c) <= 0x7e; }
bool IsEscapeFinal(char c) { return Byte(c) >= 0x30 && Byte(c) <= 0x7e; }

}  // namespace

LineFilter::Result LineFilter::Feed(std::string_view bytes) {
  Result out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    Take(bytes[i], out);
    out.Ends.resize(out.Keys.size(), i + 1);
  }
  return out;
}

void LineFilter::ReleasePads(Result& out) {
  out.Keys.append(static_cast<std::size_t>(pads_), kPad);
  pads_ = 0;
}

void LineFilter::Take(char c, Result& out) {
  switch (state_) {
    case State::Text:
      TakeText(c, out);
      return;
    case State::AfterCr:
      state_ = State::Text;
      if (c == kLf || c == '\0' || c == kLfHigh) return;
      TakeText(c, out);
      return;
    case State::Pads:
      if (c == kPad) {
        // Headers start with one pad or two; a third one was typed.
        if (pads_ == 2) out.Keys += kPad;
        pads_ = 2;
        return;
      }
      if (c == kCan) {
        pads_ = 0;
        state_ = State::Zdle;
        return;
      }
      ReleasePads(out);
      state_ = State::Text;
      TakeText(c, out);
      return;
    case State::Zdle:
      if (c == 'B') {
        state_ = State::HexHeader;
        hex_digits_ = 0;
        closing_ = false;
        return;
      }
      if (c == 'A' || c == 'C') {
        state_ = State::Binary;
        binary_left_ = c == 'A' ? kBinary16Bytes : kBinary32Bytes;
        binary_first_ = true;
        return;
      }
      state_ = State::CancelRun;
      Take(c, out);
      return;
    case State::CancelRun:
      // A receiver that gives up sends CANs and as many backspaces to clean its own screen.
      if (c == kCan || c == kBs) return;
      state_ = State::Text;
      TakeText(c, out);
      return;
    case State::HexHeader:
      if (!IsHexDigit(c)) {
        state_ = State::Text;
        TakeText(c, out);
        return;
      }
      // The frame type is the first two digits: 08 is ZFIN.
      if (hex_digits_ == 0) closing_ = c == '0';
      if (hex_digits_ == 1) closing_ = closing_ && c == '8';
      if (++hex_digits_ == kHexHeaderDigits) {
        if (closing_) ++out.Closings;
        state_ = State::HexCr;
      }
      return;
    case State::HexCr:
      state_ = State::Text;
      if (c == kCr || c == kCrHigh) {
        state_ = State::HexLf;
        return;
      }
      TakeText(c, out);
      return;
    case State::HexLf:
      state_ = State::Text;
      if (c == kLf || c == kLfHigh) return;
      TakeText(c, out);
      return;
    case State::Binary:
      if (c == kCan) {
        state_ = State::BinaryEscape;
        return;
      }
      if (binary_first_ && c == kZfin) ++out.Closings;
      binary_first_ = false;
      if (--binary_left_ == 0) state_ = State::Text;
      return;
    case State::BinaryEscape:
      binary_first_ = false;
      state_ = --binary_left_ == 0 ? State::Text : State::Binary;
      return;
    default:
      TakeEscape(c, out);
      return;
  }
}

void LineFilter::TakeText(char c, Result& out) {
  switch (c) {
    case kPad:
      pads_ = 1;
      state_ = State::Pads;
      return;
    case kCan:
      state_ = State::Zdle;
      return;
    case kEsc:
      state_ = State::Escape;
      return;
    case kCr:
      out.Keys += kCr;
      state_ = State::AfterCr;
      return;
    case kLf:
      out.Keys += kCr;  // a program that ends lines with LF alone
      return;
    case kDel:
      out.Keys += kBs;
      return;
    case '\0':
    case kXon:
    case kXoff:
    case kAck:
    case kNak:
    case kEot:
      return;
    default:
      out.Keys += c;
  }
}

void LineFilter::TakeEscape(char c, Result& out) {
  switch (state_) {
    case State::Escape:
      csi_parameters_ = false;
      if (c == '[') {
        state_ = State::Csi;
      } else if (c == 'O') {
        state_ = State::Ss3;
      } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
        state_ = State::EscString;
        string_length_ = 0;
      } else if (c == kEsc) {
        // the first ESC stood alone
      } else if (IsIntermediate(c)) {
        state_ = State::EscapeMore;
      } else if (IsEscapeFinal(c)) {
        state_ = State::Text;  // a two-byte sequence, Alt and a key among them
      } else {
        state_ = State::Text;
        TakeText(c, out);
      }
      return;
    case State::EscapeMore:
      if (IsIntermediate(c)) return;
      state_ = State::Text;
      if (!IsEscapeFinal(c)) TakeText(c, out);
      return;
    case State::Csi:
      if (c == '[' && !csi_parameters_) {
        state_ = State::CsiLinux;
        return;
      }
      [[fallthrough]];
    case State::Ss3:
      if (IsParameterOrIntermediate(c)) {
        csi_parameters_ = true;
        return;
      }
      state_ = State::Text;
      if (!IsFinal(c)) TakeText(c, out);  // a sequence cut short gives back what broke it
      return;
    case State::CsiLinux:
      state_ = State::Text;
      return;
    case State::EscString:
      if (c == '\a' || c == kCan || c == kSub || ++string_length_ > kLongestEscString) {
        state_ = State::Text;
      } else if (c == kEsc) {
        state_ = State::EscStringEsc;
      }
      return;
    case State::EscStringEsc:
      if (c == '\\') {
        state_ = State::Text;
        return;
      }
      state_ = State::Escape;
      TakeEscape(c, out);
      return;
    default:
      return;
  }
}

}  // namespace tardex
