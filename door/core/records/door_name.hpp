#pragma once
// The door's name as the board's screens show it.
#include "tardex_version.hpp"

namespace tardex {

inline constexpr const char* kDoorLabel = "TAPE D/L ";
// The status line shows the version the package and --version show, set on the project() line.
inline constexpr const char* kDoorVersion = kPackageVersion;

}  // namespace tardex
