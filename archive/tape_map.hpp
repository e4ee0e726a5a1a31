#pragma once
// The builder's map for the tape utility, tardex.map in the door's tape folder: for every
// catalogue line, the volume the door names for its area, the 8.3 name the caller sees, the
// volume that holds the file, the file's own name there and its place among the volume's files
// (counted from 1: of a path stored twice, the copy the line means). Tab-separated lines; in
// names a byte below 0x20, 0x7F and "%" are written as %XX.
//     # tardex tape map, made by tardex-index
//     T	/bbs/archive/tardex.vol
//     F	1	LONGNA~1.TXT	5	docs/Long name.txt	17
// A map of an earlier version has no place: its lines mean the first copy of the path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/tab_separated.hpp"
#include <vector>

namespace tardex::archive {

struct MapEntry {
  std::string DoorVolume;  // the /V= the door gives for the area
  std::string Name;        // the 8.3 name, in capitals
  std::string Volume;      // the volume of the table that holds it
  std::string Member;      // its name on that volume
  std::uint64_t Place = 0;  // its place among the volume's files, from 1; 0 when the map is older
};

std::string MapHeader(const std::string& table_path);
std::string MapLine(const MapEntry& entry);


struct MapLookup {
  std::string Table;              // the volumes table the map was made from
  std::optional<MapEntry> Entry;  // the first entry for the volume and name, if any
};

// Looks for `name` (ignoring the case of a to z; a name without an extension with or without
// its trailing dot) among the entries of `door_volume`, reading the map a line at a time.
// nullopt when the map cannot be read.
// The catalogue name as the map and the catalogue write it: "COWSAY." is "COWSAY".
std::string_view WithoutLoneDot(std::string_view name);

std::optional<MapLookup> LookUpMap(const std::string& map_path, std::string_view door_volume,
                                   std::string_view name);

struct MapLookups {
  std::string Table;
  std::vector<std::optional<MapEntry>> Entries;  // one for each name asked for, in that order
};

// LookUpMap for several names in one read of the map, which stops once every name is found.
std::optional<MapLookups> LookUpMapNames(const std::string& map_path, std::string_view door_volume,
                                         const std::vector<std::string>& names);

}  // namespace tardex::archive
