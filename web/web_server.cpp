/*
 * Answers HTTP requests for links through libmicrohttpd. The library's threads call AnswerRequest,
 * which routes the request, looks its token up in the table and queues a page, a file or the
 * shared not-found answer; RequestEnded later reports how a tracked download ended. Downloads and
 * the log are shared with the main thread under their own locks, while each thread has a table
 * connection of its own. Start comes first, Tick is called repeatedly from the main thread, and
 * Stop ends the library's threads before it frees the answer they share.
 */
#include "web/web_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "web/byte_range.hpp"
#include "web/link_page.hpp"
#include "web/links/link_address.hpp"
#include "web/links/link_table.hpp"
#include "web/log_limiter.hpp"
#include "web/request_route.hpp"
#include "web/transfers.hpp"

namespace tardex::web {

namespace {

constexpr char kNotFound[] = "Not found.\n";

// Each of the library's threads asks the table through a connection of its own.
thread_local std::unique_ptr<links::LinkTable> t_table;

std::string ClientAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "?";
  char text[INET6_ADDRSTRLEN] = "?";
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  return text;
}

int SocketOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  return info ? info->connect_fd : -1;
}

// The view points into the library's copy of the request, so it must not outlive the request.
std::optional<std::string_view> Header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

// Headers every answer about a link carries: not kept by caches, no address passed on.
void AddPrivateHeaders(MHD_Response* response) {
  MHD_add_response_header(response, "Cache-Control", "no-store");
  MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
}

// The header the library writes in front of a file: the status line, ours, and its own Date and
// Content-Length. Only for the progress figure, which is the acknowledged bytes less this.
long long HeaderLength(unsigned status, const std::vector<std::pair<std::string, std::string>>& ours,
                       long long length) {
  long long total = status == MHD_HTTP_OK ? 17 : 30;  // "HTTP/1.1 200 OK\r\n", "... 206 Partial Content\r\n"
  // Four more for each header: the colon, the space and the two-byte line end.
  for (const auto& [name, value] : ours) total += static_cast<long long>(name.size() + value.size() + 4);
  total += 37;  // "Date: Mon, 04 Jan 2027 03:19:16 GMT\r\n"
  total += static_cast<long long>(std::string("Content-Length: ").size() + std::to_string(length).size() + 2);
  return total + 2;
}

}  // namespace

struct WebServer::Impl {
  WebOptions Options;
  MHD_Daemon* Daemon = nullptr;
  MHD_Response* Missing = nullptr;
  std::unique_ptr<links::LinkTable> Table;  // the main thread's
  Transfers Downloads;
  LogLimiter Log;

  links::LinkTable* ThreadTable() {
    // A failed open leaves the pointer empty, so the thread's next request tries again.
    if (!t_table) {
      std::string fault;
      t_table = links::LinkTable::Open(Options.Database, fault);
      if (!t_table) Log.Write(LogKind::Server, fault, SteadyMs());
    }
    return t_table.get();
  }

  MHD_Result NotFound(MHD_Connection* connection) {
    Log.Write(LogKind::NotFound, "not found: a request from " + ClientAddress(connection), SteadyMs());
    // Queuing takes a reference of its own, so this one response serves all threads and any number
    // of requests.
    return MHD_queue_response(connection, MHD_HTTP_NOT_FOUND, Missing);
  }

  // An unknown token, a link that no longer serves and a wrong file name all get the same answer,
  // so the reply does not tell them apart.
  MHD_Result Answer(MHD_Connection* connection, const char* url, const char* method, void** request) {
    const Route route = RouteOf(method, url);
    if (route.Kind == RouteKind::NotFound) return NotFound(connection);
    links::LinkTable* table = ThreadTable();
    if (!table) return NotFound(connection);
    std::string fault;
    const std::optional<links::LinkRow> row = table->FindByToken(route.Token, fault);
    if (!fault.empty()) Log.Write(LogKind::Server, fault, SteadyMs());
    // Finished covers the time between a download's end and the Tick that marks the row complete:
    // until then the row can still read as open.
    if (!row || !links::LinkServes(*row, links::NowMs()) || Downloads.Finished(row->Id)) return NotFound(connection);
    if (route.Kind == RouteKind::Page) return Page(connection, *row, route);
    if (route.Name != row->File.Name) return NotFound(connection);
    return File(connection, *row, std::string_view(method) == "GET", request);
  }

  MHD_Result Page(MHD_Connection* connection, const links::LinkRow& row, const Route& route) {
    const std::string escaped = links::PercentEscaped(row.File.Name);
    // A browser resolves this address against the page's own. From /T/ the name alone leads to
    // /T/name; from /T it would lead to /name, so the token goes in front.
    const std::string href = route.Slash ? escaped : std::string(route.Token) + "/" + escaped;
    const std::string page = LinkPage(row.File.Name, row.File.Size, row.File.Description, href);
    MHD_Response* response =
        MHD_create_response_from_buffer(page.size(), const_cast<char*>(page.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", "text/html; charset=utf-8");
    MHD_add_response_header(response, "Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    MHD_add_response_header(response, "X-Robots-Tag", "noindex");
    AddPrivateHeaders(response);
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    // Drops only our reference; the queued answer holds its own until it is done.
    MHD_destroy_response(response);
    return queued;
  }

  MHD_Result File(MHD_Connection* connection, const links::LinkRow& row, bool get, void** request) {
    const std::string id = "link " + std::to_string(row.Id);
    // The path is the door's, from the row; a file that is not the one the link was made for
    // (replaced, cut short, grown) is not sent.
    const int fd = ::open(row.File.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat facts {};
    // fstat looks at the opened descriptor, not at the path again, so the file checked is the one
    // that is sent, even if the name is given to another file meanwhile.
    if (fd < 0 || ::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size != row.File.Size) {
      Log.Write(LogKind::Server, id + ": " + row.File.Path + " is missing or not the file the link was made for",
                SteadyMs());
      if (fd >= 0) ::close(fd);
      return NotFound(connection);
    }
    const RangeChoice range =
        ChooseRange(Header(connection, MHD_HTTP_HEADER_RANGE), Header(connection, MHD_HTTP_HEADER_IF_RANGE).has_value(),
                    row.File.Size);
    // Kept as a list because it is used twice: to fill the response and to work out the header's
    // length.
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Type", "application/octet-stream"},
        {"Content-Disposition", ContentDisposition(row.File.Name)},
        {"Accept-Ranges", "bytes"},
        {"Cache-Control", "no-store"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Content-Type-Options", "nosniff"}};
    if (range.Answer == RangeAnswer::Unsatisfiable) {
      ::close(fd);
      MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
      if (!response) return MHD_NO;
      MHD_add_response_header(response, "Content-Range", ("bytes */" + std::to_string(row.File.Size)).c_str());
      AddPrivateHeaders(response);
      const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_RANGE_NOT_SATISFIABLE, response);
      MHD_destroy_response(response);
      return queued;
    }
    const unsigned status = range.Answer == RangeAnswer::Part ? MHD_HTTP_PARTIAL_CONTENT : MHD_HTTP_OK;
    // The last byte is inclusive: First 500 and Length 500 of 1000 give "bytes 500-999/1000".
    if (range.Answer == RangeAnswer::Part)
      headers.emplace_back("Content-Range", "bytes " + std::to_string(range.First) + "-" +
                                                std::to_string(range.First + range.Length - 1) + "/" +
                                                std::to_string(row.File.Size));
    // The library sends it from the kernel and closes the file with the response.
    MHD_Response* response = MHD_create_response_from_fd_at_offset64(static_cast<std::uint64_t>(range.Length), fd,
                                                                     static_cast<std::uint64_t>(range.First));
    // Until the response exists the descriptor is ours to close; afterwards a close here could hit
    // another file that has been given the same number.
    if (!response) {
      ::close(fd);
      return MHD_NO;
    }
    for (const auto& [name, value] : headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    // A HEAD sends no file bytes, so it must not count as a download or complete the link.
    if (get) {
      Transfer transfer;
      transfer.LinkId = row.Id;
      const int socket = SocketOf(connection);
      transfer.Socket = socket >= 0 ? ::fcntl(socket, F_DUPFD_CLOEXEC, 0) : -1;
      if (transfer.Socket >= 0) {
        // Read before the response is queued, so that it counts only earlier answers on a
        // kept-alive connection. With 5,000 bytes before and a header of 400, 6,400 acknowledged
        // bytes mean 1,000 of the file taken.
        transfer.Before = BytesWrittenTo(transfer.Socket);
        transfer.Header = HeaderLength(status, headers, range.Length);
        transfer.First = range.First;
        transfer.Length = range.Length;
        // For a file of 1000, bytes 500 to 999 are final (500 + 500) and bytes 0 to 499 are not,
        // so a resumed download can complete the link.
        transfer.Final = range.First + range.Length == row.File.Size;
        *request = new std::uint64_t(Downloads.Begin(transfer));
      }
      Log.Write(LogKind::Link,
                id + " (node " + std::to_string(row.Owner.Node) + "): bytes " + std::to_string(range.First) + " to " +
                    std::to_string(range.First + range.Length) + " of " + std::to_string(row.File.Size) + " to " +
                    ClientAddress(connection),
                SteadyMs());
    }
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
  }
};

namespace {

// Marks a request whose headers have been seen. A GET or HEAD is answered at the library's second
// call, once the whole request is in: an answer given earlier makes the library close the
// connection after it, as it cannot tell what the rest of the request would have been.
char kHeadersSeen;

// `*request` carries a request's state between calls: null at first, then the address of
// kHeadersSeen, and at the end either null or a heap-held key from File. It is cleared before
// Answer so that only a tracked download leaves a key for RequestEnded.
MHD_Result AnswerRequest(void* server, MHD_Connection* connection, const char* url, const char* method,
                         const char* /*version*/, const char* /*upload*/, size_t* upload_size, void** request) {
  auto& impl = *static_cast<WebServer::Impl*>(server);
  const bool reads = std::string_view(method) == "GET" || std::string_view(method) == "HEAD";
  if (*request == nullptr && reads) {
    *request = &kHeadersSeen;
    return MHD_YES;
  }
  // A body sent with a GET is not read: the answer goes at once, and the connection closes.
  if (*upload_size != 0) *upload_size = 0;
  *request = nullptr;
  return reads ? impl.Answer(connection, url, method, request) : impl.NotFound(connection);
}

// Runs for completed and broken requests alike. The marker is a static and must not be deleted;
// only a key stands for a transfer. A caller who breaks off ends the transfer with `whole` false,
// which does not finish the link.
void RequestEnded(void* server, MHD_Connection* /*connection*/, void** request, MHD_RequestTerminationCode why) {
  auto* key = static_cast<std::uint64_t*>(*request);
  if (!key || *request == &kHeadersSeen) return;
  static_cast<WebServer::Impl*>(server)->Downloads.End(*key, why == MHD_REQUEST_TERMINATED_COMPLETED_OK);
  delete key;
  *request = nullptr;
}

// What the library has to say (a connection refused over the caps, a request too large) goes to
// the same log, as rate-limited as the rest.
void LibraryLog(void* server, const char* format, va_list arguments) {
  char line[512];
  std::vsnprintf(line, sizeof line, format, arguments);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  static_cast<WebServer::Impl*>(server)->Log.Write(LogKind::Refused, text, SteadyMs());
}

}  // namespace

WebServer::WebServer(const WebOptions& options) : impl_(std::make_unique<Impl>()) { impl_->Options = options; }

WebServer::~WebServer() { Stop(); }

bool WebServer::Start(std::string& fault) {
  Impl& s = *impl_;
  s.Table = links::LinkTable::Open(s.Options.Database, fault);
  if (!s.Table) return false;
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  const sockaddr* address = nullptr;
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
  // Only numeric addresses are read; a host name such as localhost is not looked up and ends in
  // the fault below.
  if (::inet_pton(AF_INET, s.Options.Address.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(s.Options.Port));
    address = reinterpret_cast<const sockaddr*>(&v4);
  } else if (::inet_pton(AF_INET6, s.Options.Address.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(s.Options.Port));
    address = reinterpret_cast<const sockaddr*>(&v6);
    flags |= MHD_USE_IPv6;
  } else {
    fault = s.Options.Address + ": not a numeric IPv4 or IPv6 address";
    return false;
  }
  // Minus one leaves out the string's terminating zero. The text is static, so the library may
  // point at it without a copy.
  s.Missing = MHD_create_response_from_buffer(sizeof kNotFound - 1, const_cast<char*>(kNotFound),
                                              MHD_RESPMEM_PERSISTENT);
  MHD_add_response_header(s.Missing, "Content-Type", "text/plain; charset=utf-8");
  MHD_add_response_header(s.Missing, "Cache-Control", "no-store");
  const unsigned threads = s.Options.Threads == 0 ? 1 : s.Options.Threads;
  // The library shares the connection limit out among its threads, so the limit is raised to at
  // least one each: 2 connections with 4 threads become 4. `&s` goes to three callbacks and must
  // stay valid until the daemon has stopped.
  s.Daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &AnswerRequest, &s,
      MHD_OPTION_EXTERNAL_LOGGER, &LibraryLog, &s,  // first, so that no option's words escape it
      MHD_OPTION_SOCK_ADDR, address,
      MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
      MHD_OPTION_THREAD_POOL_SIZE, threads,
      MHD_OPTION_CONNECTION_LIMIT, s.Options.Connections < threads ? threads : s.Options.Connections,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, s.Options.PerAddress,
      MHD_OPTION_CONNECTION_TIMEOUT, s.Options.TimeoutSeconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kRequestMemory,
      MHD_OPTION_NOTIFY_COMPLETED, &RequestEnded, &s,
      MHD_OPTION_END);
  if (!s.Daemon) {
    fault = "cannot listen on " + s.Options.Address + " port " + std::to_string(s.Options.Port) + ": " +
            std::strerror(errno);
    return false;
  }
  return true;
}

unsigned WebServer::Port() const {
  // Asks for the port actually bound, which is how the number is learned when the options say 0.
  const MHD_DaemonInfo* info = impl_->Daemon ? MHD_get_daemon_info(impl_->Daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
  return info ? info->port : 0;
}

void WebServer::Tick() {
  if (impl_->Table) impl_->Downloads.Tick(*impl_->Table, impl_->Log);
  impl_->Log.Flush(SteadyMs());
}

// A second call does nothing, as both pointers are null by then; the destructor relies on this
// after an explicit Stop.
void WebServer::Stop() {
  Impl& s = *impl_;
  if (s.Daemon) {
    MHD_stop_daemon(s.Daemon);
    s.Daemon = nullptr;
    // The stopped daemon has ended its open requests through RequestEnded, so this last tick can
    // still mark a download that finished since the one before.
    Tick();
  }
  // Freed only after the daemon, whose threads could still queue it.
  if (s.Missing) {
    MHD_destroy_response(s.Missing);
    s.Missing = nullptr;
  }
}

}  // namespace tardex::web
