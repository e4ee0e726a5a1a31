#pragma once
// The links a door has handed out, in its own table of the door folder's tardex.db, which every
// node's door and the one tardex-web share. The door makes a link, watches its progress and
// closes it; the server finds it by its token, records the bytes it has sent and marks it
// complete. The table holds the token's hash, never the token.
//
// No exceptions: a call that can fail gives nothing or false, with the reason in `fault`. One
// LinkTable is one connection to the database and is used by one thread at a time.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace tardex::links {

inline constexpr const char* kLinkDatabaseName = "tardex.db";
inline constexpr std::chrono::seconds kDefaultLinkLifetime{15 * 60};

enum class LinkState { Open, Complete, Closed };

// What the server sends. `Path` is absolute and set by the door alone; `Name` is what the caller
// sees and must name in the address; name and description are UTF-8.
struct LinkFile {
  std::string Path;
  std::string Name;
  long long Size = 0;
  std::string Description;
};

// The door that made a link. A pid of 0 stands for the calling process.
struct LinkOwner {
  int Node = 0;
  int Pid = 0;
};

struct IssuedLink {
  long long Id = 0;
  std::string Token;  // shown to the caller once; the table cannot give it again
};

// What the door asks while the caller waits.
struct LinkProgress {
  LinkState State = LinkState::Open;
  long long BytesSent = 0;  // the furthest byte of the file the caller's browser has taken
  bool Expired = false;     // past its moment, whatever its state
};

struct LinkRow {
  long long Id = 0;
  LinkFile File;
  long long ExpiresMs = 0;  // milliseconds since 1970, the system's clock
  LinkOwner Owner;
  long long OwnerStarted = 0;  // ProcessStartTicks of the owner when the link was made
  LinkState State = LinkState::Open;
  long long BytesSent = 0;
};

// Milliseconds since 1970 by the system's clock: what expiry moments are kept in.
long long NowMs();

// Whether `row` may be served at `now_ms`: open, before its moment, its door still running.
bool LinkServes(const LinkRow& row, long long now_ms);

class LinkTable {
 public:
  // Opens tardex.db at `path` (creating the file and the table when missing) in write-ahead mode.
  static std::unique_ptr<LinkTable> Open(const std::string& path, std::string& fault);
  ~LinkTable();
  LinkTable(const LinkTable&) = delete;
  LinkTable& operator=(const LinkTable&) = delete;

  // The door's side.
  std::optional<IssuedLink> Create(const LinkFile& file, LinkOwner owner, std::chrono::seconds lifetime,
                                   std::string& fault);
  std::optional<LinkProgress> Progress(long long id, std::string& fault);
  // An open link closes (the caller gave up, left, or the door ends); a complete one stays so.
  bool Close(long long id, std::string& fault);
  // Every open link of door process `pid` (0: this one) closes: the door's last word as it ends.
  bool CloseAllOf(int pid, std::string& fault);

  // The server's side. Nothing with an empty `fault` means no link has that token.
  std::optional<LinkRow> FindByToken(std::string_view token, std::string& fault);
  std::optional<LinkRow> FindById(long long id, std::string& fault);
  // Bytes sent only grow, and only while the link is open.
  bool RecordBytesSent(long long id, long long bytes, std::string& fault);
  // An open link becomes complete, its bytes sent its size. False with an empty fault when the
  // link was no longer open (closed by its door meanwhile): then it does not count.
  bool MarkComplete(long long id, std::string& fault);

 private:
  LinkTable(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  bool Execute(const char* sql, std::string& fault);
  std::string Fault() const;
  bool Changed(const char* sql, long long id, long long value, bool& changed, std::string& fault);

  sqlite3* db_;
  std::string path_;
};

}  // namespace tardex::links
