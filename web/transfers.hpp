#pragma once
// The downloads under way. The library sends a file from the kernel and says only when a
// response ends, so the bytes a caller has taken are read from the connection itself: the
// bytes its peer has acknowledged (TCP_INFO), less what the connection carried before the
// response and the response's header. Each transfer holds a duplicate of its connection's socket
// until its request ends, so the number read is always this connection's, and the server can cut
// a download whose link stopped serving (closed by its door, expired, its door gone).
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "web/links/link_table.hpp"
#include "web/log_limiter.hpp"

namespace tardex::web {

struct Transfer {
  long long LinkId = 0;
  int Socket = -1;          // a duplicate, owned by the transfer
  long long Before = 0;     // bytes the connection carried before this response
  long long Header = 0;     // the response's header, about
  long long First = 0;      // first byte of the file sent
  long long Length = 0;     // bytes of the file sent
  bool Final = false;       // its last byte is the file's last: sent whole, the link is complete
  bool Cut = false;         // the server has cut it
};

// Bytes of `socket`'s connection its peer has acknowledged; -1 when the system does not say.
long long BytesAcknowledged(int socket);
// Bytes written to `socket` so far: acknowledged by the peer, and still in its send queue.
long long BytesWrittenTo(int socket);

class Transfers {
 public:
  ~Transfers();

  // A response is queued for `transfer`; the key ends it.
  std::uint64_t Begin(const Transfer& transfer);
  // Its request ended; `whole` when the library sent the last byte of the response.
  void End(std::uint64_t key, bool whole);
  // Whether the link has had a whole download whose mark the table may not show yet.
  bool Finished(long long link_id);

  // The main thread, a few times a second: marks finished links complete, records the bytes
  // each open link has sent where they grew, and cuts the downloads of links that stopped serving.
  void Tick(links::LinkTable& table, LogLimiter& log);

 private:
  std::mutex mutex_;
  std::uint64_t next_key_ = 1;
  std::map<std::uint64_t, Transfer> active_;
  std::vector<long long> finished_now_;           // ended whole since the last tick
  std::map<long long, long long> finished_;       // link id -> when its mark was written (steady ms)
  std::map<long long, long long> recorded_;       // link id -> bytes last recorded
};

}  // namespace tardex::web
