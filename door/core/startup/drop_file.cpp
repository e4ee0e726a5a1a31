#include "door/core/startup/drop_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "door/core/startup/start_up.hpp"
#include "door/core/startup/drop_file_mapping.hpp"
#include "formats/line_fault.hpp"
#include "platform/file_names.hpp"

namespace tardex {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsOpenSocket(int fd) {
  struct stat st;
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

RunError FaultOf(const LineFault& fault, int code) { return RunError{code, fault.what(), 0, true}; }

RunError LineError(const std::string& path, int line, const std::string& what) {
  return RunError{kCommPortError, path + " line " + std::to_string(line) + ": " + what, 0, true};
}

// The node and the line the drop file gives, where the command line named neither: DOOR32.SYS
// says which line the caller is on. Fails for a line the door cannot serve.
void TakeNodeAndLine(DoorOptions& options, int& node, const std::string& path, const DropFile& drop) {
  if (node == 0) node = drop.Node;
  if (drop.Kind != DropFileKind::Door32) return;
  if (drop.Comm == CommType::Serial)
    throw LineError(path, 1,
                    "comm type 1 (a serial handle) is not served; give the door DOOR.SYS or CALLINFO.BBS, "
                    "which name the port");
  if (drop.Comm != CommType::Telnet || options.Line != DoorOptions::LineKind::CallerFile) return;
  // Boards that hand a door no socket still say comm type 2, with handle -1.
  if (drop.Handle < 0)
    throw LineError(path, 2,
                    "handle " + std::to_string(drop.Handle) +
                        " names no socket; a board that waits on a port for its door wants --connect "
                        "HOST:PORT, one that runs it on standard I/O --stdio");
  if (!IsOpenSocket(drop.Handle))
    throw LineError(path, 2, "handle " + std::to_string(drop.Handle) + " is no open socket");
  options.Line = DoorOptions::LineKind::Socket;
  options.SocketDescriptor = drop.Handle;
}

// The drop file -D names, found as start-up finds it; empty when there is none.
std::string FindDropFile(const std::string& folder, const std::string& drop_path, int node) {
  const std::string given = ResolvePath(folder, drop_path);
  if (!IsDirectory(given)) return IsFile(given) ? given : "";
  for (const auto& name : DropFileNames(node)) {
    const std::string candidate = ResolvePath(given, name);
    if (IsFile(candidate)) return candidate;
  }
  return "";
}

}  // namespace

void PeekDropFile(DoorOptions& options, const std::string& folder) {
  if (options.DropPath.empty()) return;
  const std::string path = FindDropFile(folder, options.DropPath, options.Node);
  const auto kind = path.empty() ? std::nullopt : DropFileKindOf(path);
  const auto content = kind ? ReadWholeFile(path) : std::nullopt;
  if (!content) return;
  try {
    TakeNodeAndLine(options, options.Node, path, ParseDropFile(*kind, path, *content, ""));
  } catch (const LineFault&) {
    // Start-up reads the file again and reports what is wrong with it.
  } catch (const RunError&) {
    // The same for a line the door cannot serve.
  }
}

std::string LocateDropFile(Session& s) {
  const std::string given = ResolvePath(s.State.CurrentDir, s.Values.Options.DropPath);
  if (::access(given.c_str(), F_OK) != 0) {
    RunError missing = FileError(given, errno);
    missing.Logged = true;
    throw missing;
  }
  if (const std::string found = FindDropFile(s.State.CurrentDir, s.Values.Options.DropPath, s.Values.Run.Node);
      !found.empty())
    return found;
  if (!IsDirectory(given)) return given;
  const auto names = DropFileNames(s.Values.Run.Node);
  throw RunError{kFileNotFound,
                 given + ": no " + names[0] + ", " + names[1] + ", " + names[2] + " or " + names[3] + " here",
                 0, true};
}

void ReadDropFile(Session& s) {
  if (s.Values.Options.DropPath.empty()) {
    const std::string path =
        ResolvePath(ResolvePath(s.State.CurrentDir, s.Values.Settings.CallInfoDir), "callinfo.bbs");
    ReadCallerInfo(s.Values, path);
    s.Values.Drop = DropFileFacts{path};
    return;
  }
  const std::string path = LocateDropFile(s);
  const auto kind = DropFileKindOf(path);
  if (!kind)
    throw RunError{
        kBadFileName,
        path + ": not a drop file the door reads (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CALLINFO.BBS)", 0,
        true};
  const auto content = ReadWholeFile(path);
  if (!content) throw FileError(path, errno);
  DropFile drop;
  try {
    drop = ParseDropFile(*kind, path, *content,
                         s.Values.Settings.SysopFirstName + " " + s.Values.Settings.SysopLastName);
  } catch (const LineFault& fault) {
    // A file cut short reads past its end; a count that is no number is a value of the wrong kind.
    const bool short_file = fault.Line > static_cast<int>(SplitTextLines(*content).size());
    throw FaultOf(fault, short_file ? kInputPastEnd : kTypeMismatch);
  }
  s.Values.Caller = drop.Caller;
  s.Values.Drop = DropFileFacts{path, drop.FileCounts, drop.ByteCounts};
  TakeNodeAndLine(s.Values.Options, s.Values.Run.Node, path, drop);
}

}  // namespace tardex
