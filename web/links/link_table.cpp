/*
 * Keeps links as rows of an SQLite table shared between processes. Create writes a row as 'open'
 * and hands out the token, of which the row holds only the hash; the Find methods give a row back
 * in whatever state it is. The updates match only open rows, so 'complete' and 'closed' are final.
 * Expiry is not a state: it is worked out from the clock at each look, and LinkServes also asks
 * whether the owning process lives. A Find that meets no row leaves `fault` alone, while a failure
 * fills it.
 */
#include "web/links/link_table.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folder_lock.hpp"
#include "web/links/door_process.hpp"
#include "web/links/link_token.hpp"

namespace tardex::links {

namespace {

// A write is one row; a node or the server waits this long for another's before giving up.
constexpr int kBusyTimeoutMs = 5000;

// Links that ended are kept a day past their moment, for the sysop to look at, then dropped.
constexpr long long kKeptEndedMs = 24LL * 60 * 60 * 1000;

// An existing table is left as it is, so a column added here does not reach a database made
// before. The CHECK names the same three states as StateOf.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS web_links ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"  // never reused: a door or the server may still hold an id
    " token_hash BLOB NOT NULL UNIQUE,"  // SHA-256 of the token
    " path TEXT NOT NULL,"               // absolute, set by the door
    " name TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " description TEXT NOT NULL,"
    " created_ms INTEGER NOT NULL,"
    " expires_ms INTEGER NOT NULL,"
    " node INTEGER NOT NULL,"
    " pid INTEGER NOT NULL,"
    " pid_started INTEGER NOT NULL,"  // the door's start in clock ticks since boot
    " state TEXT NOT NULL CHECK (state IN ('open', 'complete', 'closed')),"
    " bytes_sent INTEGER NOT NULL DEFAULT 0);";

// RowOf reads these columns by position, so a change of their order or number has to be made in
// both.
constexpr const char* kColumns =
    "SELECT id, path, name, size, description, expires_ms, node, pid, pid_started, state, bytes_sent FROM web_links ";


// One prepared statement; every value goes in through a parameter.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  void Bind(int i, std::string_view text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void BindBlob(int i, std::string_view bytes) {
    // SQLITE_TRANSIENT has SQLite copy the bytes at once, so the caller's need not live until
    // Step.
    sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, long long number) { sqlite3_bind_int64(stmt_, i, number); }
  int Step() { return sqlite3_step(stmt_); }
  long long Number(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) {
    // A NULL column gives a null pointer, read here as empty text. The length comes from SQLite,
    // so a zero byte within the text does not cut it short.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : "";
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

LinkState StateOf(const std::string& text) {
  if (text == "open") return LinkState::Open;
  if (text == "complete") return LinkState::Complete;
  // Text that is neither of the two reads as Closed, so a state not known here is never served.
  return LinkState::Closed;
}

LinkRow RowOf(Statement& query) {
  LinkRow row;
  row.Id = query.Number(0);
  row.File.Path = query.Text(1);
  row.File.Name = query.Text(2);
  row.File.Size = query.Number(3);
  row.File.Description = query.Text(4);
  row.ExpiresMs = query.Number(5);
  row.Owner.Node = static_cast<int>(query.Number(6));
  row.Owner.Pid = static_cast<int>(query.Number(7));
  row.OwnerStarted = query.Number(8);
  row.State = StateOf(query.Text(9));
  row.BytesSent = query.Number(10);
  return row;
}

}  // namespace

// Wall-clock time, since the stored moments are compared by other processes and after a restart.
// Setting the system clock therefore moves a link's expiry.
long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool LinkServes(const LinkRow& row, long long now_ms) {
  // The process is asked about last, as that can mean reading /proc; a closed or expired row never
  // gets that far. At the very millisecond of ExpiresMs the link is already over.
  return row.State == LinkState::Open && now_ms < row.ExpiresMs && ProcessLives(row.Owner.Pid, row.OwnerStarted);
}

std::unique_ptr<LinkTable> LinkTable::Open(const std::string& path, std::string& fault) {
  sqlite3* db = nullptr;
  // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one at
  // once.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    fault = path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    // A failed open may still leave a handle, which holds the message and has to be closed;
    // closing null does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  std::unique_ptr<LinkTable> table(new LinkTable(db, path));
  const FolderLock setup(path);
  // Progress rows are written several times a second and matter only while the caller waits: the
  // log is made durable at its checkpoints, not at every row.
  if (!table->Execute("PRAGMA journal_mode=WAL", fault) || !table->Execute("PRAGMA synchronous=NORMAL", fault) ||
      !table->Execute(kSchema, fault))
    return nullptr;
  return table;
}

LinkTable::~LinkTable() { sqlite3_close(db_); }

std::string LinkTable::Fault() const { return path_ + ": " + sqlite3_errmsg(db_); }

bool LinkTable::Execute(const char* sql, std::string& fault) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  fault = Fault();
  return false;
}

std::optional<IssuedLink> LinkTable::Create(const LinkFile& file, LinkOwner owner, std::chrono::seconds lifetime,
                                           std::string& fault) {
  // The server opens what the row names from whatever folder it runs in.
  if (file.Path.empty() || file.Path.front() != '/') {
    fault = file.Path + ": a link's file needs its absolute path";
    return std::nullopt;
  }
  const std::optional<std::string> token = NewLinkToken();
  if (!token) {
    fault = "no random bytes for a link's token";
    return std::nullopt;
  }
  if (owner.Pid == 0) owner.Pid = static_cast<int>(::getpid());
  const long long now = NowMs();
  {
    // Goes by expiry alone and not by state: a link closed early stays until a day after the
    // moment it would have expired.
    Statement sweep(db_, "DELETE FROM web_links WHERE expires_ms < ?1");
    // The comma sets `fault` first and then gives nullopt as the result. The message is read
    // before the Statement is finalized on the way out.
    if (!sweep.ok()) return fault = Fault(), std::nullopt;
    sweep.Bind(1, now - kKeptEndedMs);
    if (sweep.Step() != SQLITE_DONE) return fault = Fault(), std::nullopt;
  }
  Statement insert(db_,
                   "INSERT INTO web_links (token_hash, path, name, size, description, created_ms, expires_ms,"
                   " node, pid, pid_started, state) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'open')");
  if (!insert.ok()) return fault = Fault(), std::nullopt;
  insert.BindBlob(1, TokenHash(*token));
  insert.Bind(2, file.Path);
  insert.Bind(3, file.Name);
  insert.Bind(4, file.Size);
  insert.Bind(5, file.Description);
  insert.Bind(6, now);
  insert.Bind(7, now + std::chrono::duration_cast<std::chrono::milliseconds>(lifetime).count());
  insert.Bind(8, static_cast<long long>(owner.Node));
  insert.Bind(9, static_cast<long long>(owner.Pid));
  // 0 when the start cannot be read; ProcessLives then goes by the pid alone.
  insert.Bind(10, ProcessStartTicks(owner.Pid));
  if (insert.Step() != SQLITE_DONE) return fault = Fault(), std::nullopt;
  return IssuedLink{sqlite3_last_insert_rowid(db_), *token};
}

std::optional<LinkRow> LinkTable::FindByToken(std::string_view token, std::string& fault) {
  const std::string sql = std::string(kColumns) + "WHERE token_hash = ?1";
  Statement query(db_, sql.c_str());
  if (!query.ok()) return fault = Fault(), std::nullopt;
  query.BindBlob(1, TokenHash(token));
  const int rc = query.Step();
  if (rc == SQLITE_ROW) return RowOf(query);
  if (rc != SQLITE_DONE) fault = Fault();
  return std::nullopt;
}

std::optional<LinkRow> LinkTable::FindById(long long id, std::string& fault) {
  const std::string sql = std::string(kColumns) + "WHERE id = ?1";
  Statement query(db_, sql.c_str());
  if (!query.ok()) return fault = Fault(), std::nullopt;
  query.Bind(1, id);
  const int rc = query.Step();
  if (rc == SQLITE_ROW) return RowOf(query);
  if (rc != SQLITE_DONE) fault = Fault();
  return std::nullopt;
}

std::optional<LinkProgress> LinkTable::Progress(long long id, std::string& fault) {
  const std::optional<LinkRow> row = FindById(id, fault);
  if (!row) {
    // FindById adds no text when there is no such row, so it is written here; this relies on the
    // caller passing `fault` in empty.
    if (fault.empty()) fault = path_ + ": no link " + std::to_string(id);
    return std::nullopt;
  }
  return LinkProgress{row->State, row->BytesSent, NowMs() >= row->ExpiresMs};
}

bool LinkTable::Changed(const char* sql, long long id, long long value, bool& changed, std::string& fault) {
  Statement update(db_, sql);
  if (!update.ok()) return fault = Fault(), false;
  update.Bind(1, id);
  update.Bind(2, value);  // a statement without ?2 ignores it
  if (update.Step() != SQLITE_DONE) return fault = Fault(), false;
  // Counts the rows the WHERE matched: false means that none met its conditions, which is not a
  // failure.
  changed = sqlite3_changes(db_) > 0;
  return true;
}

bool LinkTable::Close(long long id, std::string& fault) {
  bool changed = false;
  return Changed("UPDATE web_links SET state = 'closed' WHERE id = ?1 AND state = 'open'", id, 0,
                 changed, fault);
}

bool LinkTable::CloseAllOf(int pid, std::string& fault) {
  bool changed = false;
  return Changed("UPDATE web_links SET state = 'closed' WHERE pid = ?1 AND state = 'open'",
                 pid == 0 ? static_cast<long long>(::getpid()) : pid, 0, changed, fault);
}

bool LinkTable::RecordBytesSent(long long id, long long bytes, std::string& fault) {
  bool changed = false;
  // The figure only grows: with 500 stored, a report of 300 matches no row and one of 800 is
  // written. Late or overlapping reports thus cannot set it back.
  return Changed("UPDATE web_links SET bytes_sent = ?2 WHERE id = ?1 AND state = 'open' AND bytes_sent < ?2", id,
                 bytes, changed, fault);
}

bool LinkTable::MarkComplete(long long id, std::string& fault) {
  bool changed = false;
  if (!Changed("UPDATE web_links SET state = 'complete', bytes_sent = size WHERE id = ?1 AND state = 'open'"
               "",
               id, 0, changed, fault))
    return false;
  // True only for the call that turned the link from open to complete. False with `fault`
  // untouched means it had already ended or is not there.
  return changed;
}

}  // namespace tardex::links
