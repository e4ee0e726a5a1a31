#pragma once
// restore.cfg, the sysop's word on the restore folders, in the door's home folder beside
// tardex.cfg. One setting a line, its key (in any letter case) and its value:
//   cap 200M            the size the restore folders keep to: bytes, or a number with K, M or G
//                       (of 1024); without it no restored file is ever removed
//   tape several        the sysop's TAPE restores several paths in one run (tape one, the
//                       default: one path a run)
// Blank lines are the sysop's own, and so is everything from a # on.
#include <string>
#include <vector>

#include "door/core/records/restore_settings.hpp"

namespace tardex {

inline constexpr const char* kRestoreSettingsName = "restore.cfg";

// The settings of the file's text. A line the door cannot take (a key it does not know, a value
// that is none) stands as though the sysop had not written it: the door goes on without it, and
// a message naming `file` and the line goes into `faults`. Of a key given twice, the later line
// stands.
RestoreSettings ParseRestoreSettings(const std::string& file, const std::string& content,
                                     std::vector<std::string>& faults);

// restore.cfg of `folder`. A missing file is no setting at all; one that cannot be read is a
// fault, and no setting.
RestoreSettings ReadRestoreSettings(const std::string& folder, std::vector<std::string>& faults);

}  // namespace tardex
