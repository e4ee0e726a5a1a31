#pragma once
// tardex-web's server: libmicrohttpd listening on one address, its own threads answering
// requests from the link table, and Tick, which the program's main thread calls a few times a
// second to keep the table up to date with the downloads under way.
#include <memory>
#include <string>

namespace tardex::web {

struct WebOptions {
  std::string Address = "127.0.0.1";  // IPv4 or IPv6, numeric
  unsigned Port = 8080;               // 0: any free port (Port() says which)
  unsigned Connections = 256;         // at once, in all
  unsigned PerAddress = 16;           // at once from one address; 0: no cap (behind a proxy)
  unsigned TimeoutSeconds = 30;       // a connection that moves no byte for this long is closed
  unsigned Threads = 4;               // the library's threads, each polling its connections
  std::string Database = "tardex.db";
};

// The most a request's line and headers may take: a browser's are a few hundred bytes.
inline constexpr std::size_t kRequestMemory = 16 * 1024;

class WebServer {
 public:
  explicit WebServer(const WebOptions& options);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Opens the link table and starts listening. False, with the reason in `fault`, when either
  // cannot be done.
  bool Start(std::string& fault);
  unsigned Port() const;
  void Tick();
  // Stops listening, ends every connection, and gives the table what the last downloads did.
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tardex::web
