#pragma once
// The four protocols the sysop's batch files offer, the caller's choice of one, and the plan it
// makes of a catalogue entry: its size, how long it will take, and the batch file's command line.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/core/records/session.hpp"
#include "door/core/records/tape_entry.hpp"
#include "door/core/records/transfer_plan.hpp"

namespace tardex {

// X, Y, Z, M: the order of the menu.
const std::array<ProtocolChoice, kProtocolCount>& ProtocolChoices();
// The row of an upper-case letter; null when the letter names no protocol.
const ProtocolChoice* FindProtocol(char letter);
// What the menu offers, in its order: all four, or on a line that rewrites line ends only those
// that pass it; with `web_link` the download link too, last, or first where the line keeps the
// protocols from their 8-bit bytes.
// On a line the board re-encodes (`recoded`) with a link to give, the link alone.
std::vector<const ProtocolChoice*> OfferedProtocols(bool rewritten_line_ends, bool web_link = false,
                                                    bool recoded = false);
// What the menu offers for a batch: those of OfferedProtocols that carry several files.
std::vector<const ProtocolChoice*> OfferedBatchProtocols(bool rewritten_line_ends, bool web_link = false,
                                                         bool recoded = false);
// The row of an upper-case letter the menu offers; null for any other.
const ProtocolChoice* FindOfferedProtocol(char letter, bool rewritten_line_ends, bool web_link = false,
                                          bool recoded = false);
// Said below the menu where a re-encoding line leaves only the link.
inline constexpr std::string_view kWhyOnlyWebLink =
    "Only the web link: the board re-encodes every byte, which no transfer survives";

// Minutes to send `size_bytes` at the speed of `line_speed`, in tenths, two minutes added for
// the restore and the protocol's start.
float EstimateMinutes(std::int64_t size_bytes, const ProtocolChoice& protocol, float line_speed);

// Where the tape utility leaves the entry's file: its area's restore path and the catalogue name;
// on a node, the folder nodeN inside the restore path.
std::string RestoredFolder(const CallerValues& values, const TapeEntry& entry);
std::string RestoredFilePath(const CallerValues& values, const TapeEntry& entry);

// The bare name of the batch file that sends with `protocol` (ztapeup), and that file as start-up
// found it in the protocol folder (RunFacts.Programs).
std::string BatchFileName(const ProtocolChoice& protocol);
const std::string& BatchFileOf(const CallerValues& values, const ProtocolChoice& protocol);

// The plan for `protocol`, from the caller file's speed and port as they stand now.
TransferPlan BuildPlan(const CallerValues& values, const TapeEntry& entry, const ProtocolChoice& protocol);

// The protocol menu below the file information box; with a protocol chosen, the plan is shown and
// checked. Returns where the caller goes next.
Next SelectProtocol(Session& s, const TapeEntry& entry);

}  // namespace tardex
