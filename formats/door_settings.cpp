/*
 * Turns the settings text into a DoorSettings by line position: SettingsFromText checks the line
 * count, then SettingsFromLines picks out the fields.
 */
#include "formats/door_settings.hpp"

#include "formats/callinfo.hpp"
#include "formats/comma_items.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

std::optional<DoorSettings> SettingsFromText(const std::string& content, std::string& fault) {
  const auto lines = SplitTextLines(content);
  // SettingsFromLines indexes without checking, so a short file has to stop here; lines beyond the
  // sixteenth are ignored.
  if (lines.size() < kSettingsLines) {
    fault = std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") + ", the settings need " +
            std::to_string(kSettingsLines);
    return std::nullopt;
  }
  return SettingsFromLines(lines);
}

DoorSettings SettingsFromLines(const std::vector<std::string>& lines) {
  DoorSettings settings;
  settings.BbsName = lines[0];
  settings.CallInfoDir = lines[1];
  settings.SysopFirstName = lines[5];
  settings.SysopLastName = lines[6];
  settings.PortSpeed = lines[7];
  settings.TapeDir = lines[8];
  settings.ProtocolDir = lines[9];
  settings.HomeDir = lines[10];
  settings.BbsType = lines[11];
  for (int k = 1; k <= kAreaCount; ++k) {
    const auto items = CommaItems(lines[11 + k]);
    settings.Areas[k] = AreaSettings{ItemAt(items, 1), ItemAt(items, 2), ItemAt(items, 3), ItemAt(items, 4)};
  }
  return settings;
}

bool OneLineLists(const DoorSettings& settings) { return EqualIgnoringCase(settings.BbsType, "RBBS"); }

}  // namespace tardex
