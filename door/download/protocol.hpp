#pragma once
// The four protocols the sysop's batch files offer, their throughput by line speed, and the plan
// that a chosen protocol makes of a catalogue entry: its size, how long it will take, and the
// batch file's command line.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "door/catalogue/tape_entry.hpp"

namespace tardex {

struct Session;

// The only line speeds whose throughput is known; any other speed is estimated at nothing.
constexpr std::array<int, 6> kKnownSpeeds{300, 1200, 2400, 9600, 19200, 38400};

struct ProtocolChoice {
  char Letter;
  std::string_view MenuEntry;
  std::string_view Label;  // brings its own leading blank
  std::string_view ShownName;
  std::string_view BatchWord;                    // the batch file's name and one blank
  std::array<float, kKnownSpeeds.size()> Rates;  // bytes per minute, in the order of kKnownSpeeds
};

// X, Y, Z, M: the order of the menu.
const std::array<ProtocolChoice, 4>& ProtocolChoices();
// The row of an upper-case letter; null when the letter names no protocol.
const ProtocolChoice* FindProtocol(char letter);

// Minutes to send `size_bytes` at the speed of `line_speed`, in tenths, two minutes added for
// the restore and the protocol's start.
float EstimateMinutes(float size_bytes, const ProtocolChoice& protocol, std::string_view line_speed);

struct TransferPlan {
  const ProtocolChoice* Protocol = nullptr;
  float SizeBytes = 0;
  float EstimateMinutes = 0;
  // The batch file's name, then its three arguments: speed, port digit, the restored file.
  std::vector<std::string> SendCommand;
};

// Where the tape utility leaves the entry's file: its area's restore path and the catalogue name.
std::string RestoredFilePath(const Session& s, const TapeEntry& entry);

// The plan for `protocol`, from the caller file's speed and port as they stand now.
TransferPlan BuildPlan(const Session& s, const TapeEntry& entry, const ProtocolChoice& protocol);

}  // namespace tardex
