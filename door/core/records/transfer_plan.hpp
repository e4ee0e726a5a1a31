#pragma once
// The protocol the caller chose and the plan the door makes of a catalogue entry with it: the
// size, how long it will take, and the batch file's command line.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tardex {

// The only line speeds whose throughput is known; any other speed is estimated at nothing.
constexpr std::array<int, 6> kKnownSpeeds{300, 1200, 2400, 9600, 19200, 38400};

// The protocols a batch file sends with: Xmodem, Ymodem, Zmodem and Zmax.
constexpr std::size_t kProtocolCount = 4;

struct ProtocolChoice {
  char Letter;
  std::string_view MenuEntry;
  std::string_view Label;  // brings its own leading blank
  std::string_view ShownName;
  std::string_view BatchWord;                    // the batch file's name and one blank
  std::array<float, kKnownSpeeds.size()> Rates;  // bytes per minute, in the order of kKnownSpeeds
  // Whether a line that turns LF into CR LF lets it through: its sender can escape every control
  // character (Zmodem's), so that no byte of the transfer is one the board changes.
  bool PassesRewrittenLineEnds;
  // Whether its sender takes several files in one transfer (Ymodem's and Zmodem's do); Xmodem
  // sends one file at a time and is not offered for a batch.
  bool CarriesSeveral;
};

struct TransferPlan {
  const ProtocolChoice* Protocol = nullptr;
  std::int64_t SizeBytes = 0;  // exact, however large the file
  float EstimateMinutes = 0;
  // The batch file's name, then its three arguments: speed, port digit, the restored file.
  std::vector<std::string> SendCommand;
};

}  // namespace tardex
