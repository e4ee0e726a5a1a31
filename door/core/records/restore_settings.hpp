#pragma once
// What restore.cfg sets, as start-up reads it (its lines: door/download/restore_settings.hpp).
#include <cstdint>
#include <optional>

namespace tardex {

struct RestoreSettings {
  std::optional<std::int64_t> Cap;  // bytes
  bool TapeTakesSeveral = false;
};

}  // namespace tardex
