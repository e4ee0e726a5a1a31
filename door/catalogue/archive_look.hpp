#pragma once
// A look inside an archive before the caller takes it: "?LIST92.ZIP", or "?3" for the third file
// of the last list shown in this visit, at the file prompt. The file is restored as for a
// download and stays in the restore folder; its members (name, size, date) are shown a page at
// a time, then its FILE_ID.DIZ or DESC.SDI. Nothing is counted: a look is no download.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/core/records/session.hpp"

namespace tardex {

struct ListedFile;

// Whether the answer asks for a look: "?" and something after it. A wildcard name therefore
// never begins with "?" ("*" stands in: *IST92.ZIP).
bool IsLookAsk(std::string_view answer);

// Keeps the names of the list being shown, for a look by number.
void RememberShownList(Session& s, const std::vector<ListedFile>& files);

// The rows a look shows for the archive at `path`: the count, each member, then the description;
// each row at most 78 columns, in the door's code page. Nothing for a file that is no archive.
std::optional<std::vector<std::string>> LookRows(const std::string& path);

// The look the answer asks for; returns where the caller goes next.
Next LookInside(Session& s, const std::string& answer);

}  // namespace tardex
