#pragma once
// The caller's bytes as keys: a transfer program's leftovers and the terminal's cursor and function
// keys are dropped whole, DEL reads as BS and one Enter is one CR. No clock: the same bytes give the
// same keys however reads split them, so a "*" or ESC is held until the next byte shows what it is.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tardex {

class LineFilter {
 public:
  struct Result {
    std::string Keys;  // what the door reads as typed, in order
    // For each key, how many of the bytes fed had been taken when it came: what a line gives
    // back raw from there was not yet read as keys.
    std::vector<std::size_t> Ends;
    int Closings = 0;  // receivers' closing ZFIN headers seen; each one waits for "OO"
  };

  Result Feed(std::string_view bytes);

 private:
  enum class State {
    Text,          // ordinary typing
    AfterCr,       // an LF, NUL or 0x8A here belongs to the CR before it
    Pads,          // one or two "*" held: the start of a Zmodem header, or typed
    Zdle,          // a ZDLE (CAN): a header's frame type follows, or a cancel run
    CancelRun,     // CANs and the backspaces a receiver sends after them
    HexHeader,     // the 14 hex digits of a Zmodem hex header
    HexCr,         // the CR that ends them
    HexLf,         // the LF (or LF with the high bit) after that CR
    Binary,        // the escaped bytes of a binary header
    BinaryEscape,  // the byte after a ZDLE inside a binary header
    Escape,        // after ESC
    EscapeMore,    // ESC and intermediate bytes, waiting for the final one
    Csi,           // ESC [ and its parameters
    CsiLinux,      // ESC [ [ x: the Linux console's function keys
    Ss3,           // ESC O and its final byte
    EscString,     // ESC ] (and P, X, ^, _): a string up to BEL or ESC backslash
    EscStringEsc,  // ESC inside such a string
  };

  void Take(char c, Result& out);
  void TakeText(char c, Result& out);
  void TakeEscape(char c, Result& out);
  void ReleasePads(Result& out);

  State state_ = State::Text;
  int pads_ = 0;          // "*" held in Pads
  int hex_digits_ = 0;    // digits of the hex header so far
  bool closing_ = false;  // the hex header's frame type is ZFIN
  int binary_left_ = 0;   // bytes of the binary header still to come
  bool binary_first_ = false;
  bool csi_parameters_ = false;  // a parameter of ESC [ or ESC O has come
  int string_length_ = 0;        // bytes dropped inside an ESC string
};

}  // namespace tardex
