#pragma once
// File names as a DOS board writes them, found on a Linux file system: "\" reads as "/", and a
// name is matched ignoring letter case within its directory. A file that does not exist yet keeps
// the spelling it was given.
#include <optional>
#include <string>

namespace tardex {

// `path` relative to `dir` (absolute paths ignore `dir`), every component matched ignoring the
// case of a to z where the exact spelling does not exist; of several other spellings, the first in
// name order.
std::string ResolvePath(const std::string& dir, const std::string& path);

// The folder a path names its file in ("." for a bare name, "/" at the top), and the file's own
// name, after the last "/".
std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);

// The file a name stands for once its symbolic links are followed (the last one may point to
// nothing yet). Replacing that file, not the link, leaves the sysop's links as they were.
std::string LinkTarget(std::string path);

// Reads a whole file; nullopt when it cannot be opened (errno tells why).
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes a file by way of a temporary file in the same folder renamed into place, so that a
// reader never sees it half-written. A file that is replaced keeps its mode, owner and group, and
// a symbolic link stays a link to the new file. Returns false (errno set) on failure, leaving
// any old file.
bool ReplaceFileAtomically(const std::string& path, const std::string& content);

}  // namespace tardex
