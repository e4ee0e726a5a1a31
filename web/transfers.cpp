#include "web/transfers.hpp"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <string>

namespace tardex::web {

namespace {

// A finished link is kept in memory this long after its mark was written, well past the moment a
// request that read the row before the mark could still be asking.
constexpr long long kFinishedKeptMs = 5000;

}  // namespace

long long BytesAcknowledged(int socket) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return -1;
  if (size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) return -1;
  // The count starts at 1 for the connection's opening, as TCP numbers its bytes.
  return info.tcpi_bytes_acked > 0 ? static_cast<long long>(info.tcpi_bytes_acked) - 1 : 0;
}

long long BytesWrittenTo(int socket) {
  const long long acked = BytesAcknowledged(socket);
  int queued = 0;
  if (acked < 0 || ::ioctl(socket, SIOCOUTQ, &queued) != 0) return 0;
  return acked + queued;
}

Transfers::~Transfers() {
  for (auto& [key, transfer] : active_) ::close(transfer.Socket);
}

std::uint64_t Transfers::Begin(const Transfer& transfer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t key = next_key_++;
  active_[key] = transfer;
  return key;
}

void Transfers::End(std::uint64_t key, bool whole) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = active_.find(key);
  if (found == active_.end()) return;
  ::close(found->second.Socket);
  if (whole && found->second.Final) {
    finished_now_.push_back(found->second.LinkId);
    finished_[found->second.LinkId] = -1;  // no mark written yet
  }
  active_.erase(found);
}

bool Transfers::Finished(long long link_id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return finished_.count(link_id) > 0;
}

void Transfers::Tick(links::LinkTable& table, LogLimiter& log) {
  std::vector<long long> finished;
  std::map<long long, long long> furthest;  // link id -> furthest byte taken
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished.swap(finished_now_);
    for (const auto& [key, transfer] : active_) {
      // What is written is not yet taken: only what the peer acknowledged counts.
      long long body = BytesAcknowledged(transfer.Socket) - transfer.Before - transfer.Header;
      if (body < 0) body = 0;
      if (body > transfer.Length) body = transfer.Length;
      long long& far = furthest[transfer.LinkId];
      if (transfer.First + body > far) far = transfer.First + body;
    }
  }
  const long long now = SteadyMs();
  for (const long long id : finished) {
    std::string fault;
    if (table.MarkComplete(id, fault))
      log.Write(LogKind::Link, "link " + std::to_string(id) + ": downloaded whole", now);
    else if (!fault.empty())
      log.Write(LogKind::Server, fault, now);
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_[id] = now;
    recorded_.erase(id);
  }
  std::set<long long> stopped;
  for (const auto& [id, bytes] : furthest) {
    std::string fault;
    const std::optional<links::LinkRow> row = table.FindById(id, fault);
    if (row && !links::LinkServes(*row, links::NowMs())) {
      stopped.insert(id);
      continue;
    }
    if (!row && fault.empty()) stopped.insert(id);  // its row was taken away
    auto& recorded = recorded_[id];
    if (bytes > recorded && table.RecordBytesSent(id, bytes, fault)) recorded = bytes;
    if (!fault.empty()) log.Write(LogKind::Server, fault, now);
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [key, transfer] : active_) {
    if (transfer.Cut || stopped.count(transfer.LinkId) == 0) continue;
    transfer.Cut = true;
    // The library's next write fails and it closes the connection; the socket stays ours to close.
    ::shutdown(transfer.Socket, SHUT_RDWR);
    log.Write(LogKind::Link, "link " + std::to_string(transfer.LinkId) + ": download cut, the link no longer serves",
              now);
  }
  for (auto at = finished_.begin(); at != finished_.end();)
    at = at->second >= 0 && now - at->second > kFinishedKeptMs ? finished_.erase(at) : std::next(at);
  for (auto at = recorded_.begin(); at != recorded_.end();)
    at = furthest.count(at->first) == 0 ? recorded_.erase(at) : std::next(at);
}

}  // namespace tardex::web
