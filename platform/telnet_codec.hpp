#pragma once
// The telnet protocol between the door and a caller on a socket, with no I/O of its own: the
// line feeds it what arrived and writes what it gives back.
//
// Towards the caller every 0xFF is doubled. From the caller every command and subnegotiation
// is taken out, IAC IAC is a data 0xFF, and Enter (CR NUL or CR LF) is one CR. The door offers
// what a BBS terminal expects (it echoes, it needs no go-ahead, both ways are 8-bit) and turns
// down anything else; an option is answered only when its state changes, so a client that
// agrees or refuses once never talks in circles with the door. A peer that flips an option
// again before its first answer has come back can still start a loop: the door does not keep
// the queue of pending requests that would rule that out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tardex {

struct WindowSize {
  int Columns = 0;
  int Rows = 0;
  bool operator==(const WindowSize&) const = default;
};

class TelnetCodec {
 public:
  enum : unsigned char {
    kSe = 240,
    kSb = 250,
    kWill = 251,
    kWont = 252,
    kDo = 253,
    kDont = 254,
    kIac = 255,
  };
  enum : unsigned char { kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kWindowSize = 31 };

  // What the door sends as soon as the caller is on the line.
  std::string Greeting();

  // The caller's bytes, split anywhere: their data goes to `data`, the door's answers to the
  // caller's requests go to `answers`, to be written back on the line.
  void Decode(std::string_view in, std::string& data, std::string& answers);

  // The door's bytes as they go on the line.
  static std::string Encode(std::string_view out);

  // A file transfer is binary both ways: only telnet commands are taken out, CR stays as it is.
  void SetTextMode(bool on) {
    text_mode_ = on;
    after_cr_ = false;
  }

  // The caller's window, once the terminal has told it.
  std::optional<WindowSize> Window() const { return window_; }

  // Whether an option is in force on the door's side (WILL) or on the caller's (DO).
  bool DoorDoes(unsigned char option) const { return door_[option] == State::Yes; }
  bool CallerDoes(unsigned char option) const { return caller_[option] == State::Yes; }

 private:
  // An option on one side is off, on, or asked for by the door and not yet answered. The door
  // never asks to turn one off, so there is no state for that.
  enum class State : std::uint8_t { No, Yes, WantYes };
  enum class Parse : std::uint8_t { Data, Command, Option, Sub, SubCommand };

  void Command(unsigned char verb, unsigned char option, std::string& answers);
  void EndSubnegotiation();
  void Data(unsigned char c, std::string& data);

  State door_[256] = {};
  State caller_[256] = {};
  Parse parse_ = Parse::Data;
  unsigned char verb_ = 0;
  bool after_cr_ = false;
  bool text_mode_ = true;
  std::string sub_;  // option and payload of the subnegotiation being read
  std::optional<WindowSize> window_;
};

}  // namespace tardex
