#pragma once
// The door's settings file tardex.cfg, as the door and the archive's builder both read it: sixteen
// lines, the first twelve taken whole, lines 13 to 16 one area each as comma items.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tardex {

// The board's file areas, numbered from 1; each has a line of tardex.cfg, a catalogue and a list.
constexpr int kAreaCount = 4;

struct AreaSettings {
  std::string Name;
  std::string Level;
  std::string RestorePath;
  std::string Volume;
};

struct DoorSettings {
  std::string BbsName;
  std::string CallInfoDir;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string PortSpeed;
  std::string TapeDir;
  std::string ProtocolDir;
  std::string HomeDir;
  std::string BbsType;
  std::array<AreaSettings, kAreaCount + 1> Areas;  // [1..kAreaCount]
};

// The lines the file must have: twelve, then one for each area.
constexpr std::size_t kSettingsLines = 12 + kAreaCount;

// The settings the file's lines give; `lines` holds at least kSettingsLines.
DoorSettings SettingsFromLines(const std::vector<std::string>& lines);

// The settings of a tardex.cfg's whole text, for the door and tardex-index alike; nullopt with
// `fault` saying so when it is cut short.
std::optional<DoorSettings> SettingsFromText(const std::string& content, std::string& fault);

// A board whose BbsType is "RBBS", in either case, keeps its area lists one line an entry; others
// three.
bool OneLineLists(const DoorSettings& settings);

}  // namespace tardex
