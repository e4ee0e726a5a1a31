#pragma once
// The download link: where the door folder's web.cfg names the board's base address, a restored
// file can be taken in the caller's browser instead of by a protocol. The door makes a link for
// each file in the table it shares with tardex-web, shows it (and, where the caller's terminal
// can draw it, as a QR code), watches the bytes go, and closes it when the caller gives up,
// leaves, or it expires.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "door/core/records/session.hpp"
#include "door/core/records/transfer_plan.hpp"

namespace tardex {

// The menu's row for the link: W, estimated as Zmodem at the caller's speed, shown and recorded
// as "web".
const ProtocolChoice& WebLinkChoice();
bool IsWebLink(const TransferPlan& plan);

// Start-up takes the base address on the first line of web.cfg in the door's folder into
// RunFacts.WebLinkBase, nothing without one (no W then), and where the links' table is. A web.cfg
// that cannot be read is named in tardex.err and also gives nothing.
void TakeWebLinkSettings(Session& s);

// A restored file to be taken by a link.
struct LinkedFile {
  std::string Path;         // the restored file
  std::string Name;         // the catalogue's name, code page 437
  std::int64_t SizeBytes = 0;
  std::string Description;  // code page 437; may be empty
};

// The most links one screen lists (two rows each).
inline constexpr std::size_t kMostLinksShown = 9;

// Makes a link for each file (at most kMostLinksShown; more get none, with a note), shows them on one screen and waits until each one's download is
// complete, the caller gives up (Q) or the links expire. `taken(i)` is called as soon as file i
// has been taken whole, so that a batch counts each file as it arrives. Returns for each file
// whether it was taken whole; every link is closed on every way out (a hang-up or the caller's
// time throws through here as everywhere). A link that could not be made leaves a note.
std::vector<bool> ServeByLinks(Session& s, const std::vector<LinkedFile>& files,
                               std::vector<std::string>& notes,
                               const std::function<void(std::size_t)>& taken = {});

// The single file of a download: true when the caller's browser took it whole.
bool SendByWebLink(Session& s, const std::string& file_name, const TransferPlan& plan, const std::string& path,
                   std::vector<std::string>& notes);

// Every link this door still holds open is closed: the last thing the door does with its caller.
void CloseDoorLinks(Session& s);

}  // namespace tardex
