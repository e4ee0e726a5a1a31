/*
 * Writes the lines of a tab-separated map and finds catalogue names in it again. MapHeader and
 * MapLine make the T and F lines; LookUpMapNames reads them back in one pass, undoing the escapes,
 * and LookUpMap is the same search for a single name. Names are compared in capitals and without a
 * lone trailing dot, on both sides.
 */
#include "archive/tape_map.hpp"

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "formats/tab_separated.hpp"
#include "platform/letter_case.hpp"

namespace tardex::archive {

namespace {

// A place as the map writes it; 0 (the first copy) for anything else.
std::uint64_t PlaceOf(std::string_view text) {
  std::uint64_t n = 0;
  // Nineteen digits stay below 10^19, which 64 unsigned bits can hold, so the sum below cannot
  // overflow.
  if (text.empty() || text.size() > 19) return 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

std::string MapHeader(const std::string& table_path) {
  return "# tardex tape map, made by tardex-index: which volume holds each catalogue line\nT\t" +
         EscapedName(table_path) + "\n";
}

std::string MapLine(const MapEntry& e) {
  return "F\t" + e.DoorVolume + "\t" + e.Name + "\t" + e.Volume + "\t" + EscapedName(e.Member) + "\t" +
         std::to_string(e.Place) + "\n";
}

std::string_view WithoutLoneDot(std::string_view name) {
  // The first dot must also be the last character: "COWSAY." loses it, "A.B." stays as it is.
  if (!name.empty() && name.back() == '.' && name.find('.') == name.size() - 1) name.remove_suffix(1);
  return name;
}

std::optional<MapLookup> LookUpMap(const std::string& map_path, std::string_view door_volume,
                                   std::string_view name) {
  auto found = LookUpMapNames(map_path, door_volume, {std::string(name)});
  if (!found) return std::nullopt;
  return MapLookup{std::move(found->Table), std::move(found->Entries.front())};
}

std::optional<MapLookups> LookUpMapNames(const std::string& map_path, std::string_view door_volume,
                                         const std::vector<std::string>& names) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(map_path.c_str(), "re"), std::fclose);
  if (!file) return std::nullopt;
  MapLookups found;
  found.Entries.resize(names.size());
  // Each name in the board's capitals, with the places in `names` that ask for it.
  std::unordered_map<std::string, std::vector<std::size_t>> wanted;
  // Names that differ only in case or a lone dot share one key, so a single map line fills all
  // their places.
  for (std::size_t i = 0; i < names.size(); ++i) wanted[UpperCase(WithoutLoneDot(names[i]))].push_back(i);
  char* raw = nullptr;
  std::size_t room = 0;
  ssize_t n = 0;
  // The table's path is needed even when every name is found, so reading goes on until a T line
  // too. getline reuses one buffer, so the views into it last only until the next read and
  // whatever is kept is copied.
  while ((!wanted.empty() || found.Table.empty()) && (n = ::getline(&raw, &room, file.get())) > 0) {
    std::string_view line(raw, static_cast<std::size_t>(n));
    if (line.back() == '\n') line.remove_suffix(1);
    const auto f = TabFields(line);
    if (f[0] == "T" && f.size() == 2) {
      found.Table = UnescapedName(f[1]);
      continue;
    }
    // A line of five fields has no place and leaves Place at 0.
    if (f[0] != "F" || (f.size() != 5 && f.size() != 6) || !EqualIgnoringCase(f[1], door_volume)) continue;
    const auto asked = wanted.find(UpperCase(WithoutLoneDot(f[2])));
    if (asked == wanted.end()) continue;
    // The first entry for a name is the one it means.
    MapEntry entry{std::string(f[1]), std::string(f[2]), std::string(f[3]), UnescapedName(f[4])};
    if (f.size() == 6) entry.Place = PlaceOf(f[5]);
    for (const std::size_t i : asked->second) found.Entries[i] = entry;
    wanted.erase(asked);
  }
  std::free(raw);
  return found;
}

}  // namespace tardex::archive
