/*
 * Turns the command line into a WebCommand, reading the switches left to right into one set of
 * options. Numbers pass through Count, which takes plain digits up to a limit, and the listening
 * address through ParseListen. The first bad switch ends the parse with a message; a switch given
 * twice keeps its last value.
 */
#include "web/web_command_line.hpp"

namespace tardex::web {

const char kWebUsage[] =
    "usage: tardex-web [--listen [ADDR:]PORT] [--connections N] [--per-address N] [--timeout SECONDS]\n"
    "                  [--threads N] [--database FILE]\n"
    "Serves the download links the door hands its callers, over HTTP, from the link table in the\n"
    "door folder's tardex.db. Run it in the door folder.\n"
    "  --listen [ADDR:]PORT  where to listen (default 127.0.0.1:8080; [::1]:PORT for IPv6)\n"
    "  --connections N       connections at once, in all (default 256)\n"
    "  --per-address N       connections at once from one address (default 16; 0: no cap)\n"
    "  --timeout SECONDS     a connection idle this long is closed (default 30)\n"
    "  --threads N           threads answering (default 4)\n"
    "  --database FILE       the link table's database (default tardex.db)\n"
    "  --help, --version\n"
    "Exit status: 0 stopped by SIGTERM or SIGINT, 1 could not start, 2 a bad switch.\n";

namespace {

std::optional<unsigned long> Count(const std::string& text, unsigned long most) {
  // Nine digits at most, leading zeros included, keep the value below 1,000,000,000, so the sum
  // cannot overflow even a 32-bit unsigned long.
  if (text.empty() || text.size() > 9) return std::nullopt;
  unsigned long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > most) return std::nullopt;
  return value;
}

}  // namespace

bool ParseListen(const std::string& text, WebOptions& options) {
  std::string address = "127.0.0.1", port = text;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find("]:");
    // "[::1]:8080" has its "]:" at 4: the address is the three characters after the bracket and
    // the port starts at 6. A `close` of 1 means empty brackets.
    if (close == std::string::npos || close == 1) return false;
    address = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
    // "::1:80" fails because its first and last colons differ, and ":80" because its address is
    // empty.
    if (colon == 0 || text.find(':') != colon) return false;  // an IPv6 address goes in brackets
    address = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // Port 0 passes. The options are written only once the port has been read, so a refused text
  // leaves them as they were.
  const std::optional<unsigned long> number = Count(port, 65535);
  if (!number) return false;
  options.Address = address;
  options.Port = static_cast<unsigned>(*number);
  return true;
}

std::optional<WebCommand> ParseWebCommand(const std::vector<std::string>& args, std::string& error) {
  WebCommand command;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    // Takes the argument after the switch and moves `i` past it. `arg` still refers to the switch
    // itself, so the message names it: "--threads 0" gives "--threads wants a number from 1 to
    // 256".
    const auto count = [&](unsigned long least, unsigned long most, unsigned& into) {
      const std::optional<unsigned long> value = has_value ? Count(args[++i], most) : std::nullopt;
      if (!value || *value < least) {
        error = arg + " wants a number from " + std::to_string(least) + " to " + std::to_string(most);
        return false;
      }
      into = static_cast<unsigned>(*value);
      return true;
    };
    if (arg == "--help") {
      // Help and version win over whatever follows them, but not over a bad switch before them.
      command.What = WebCommand::Action::Help;
      return command;
    } else if (arg == "--version") {
      command.What = WebCommand::Action::Version;
      return command;
    } else if (arg == "--listen") {
      if (!has_value || !ParseListen(args[++i], command.Options)) {
        error = "--listen wants ADDR:PORT, [IPv6]:PORT or a port alone";
        return std::nullopt;
      }
    } else if (arg == "--connections") {
      if (!count(1, 100000, command.Options.Connections)) return std::nullopt;
    } else if (arg == "--per-address") {
      if (!count(0, 100000, command.Options.PerAddress)) return std::nullopt;
    } else if (arg == "--timeout") {
      if (!count(1, 86400, command.Options.TimeoutSeconds)) return std::nullopt;
    } else if (arg == "--threads") {
      if (!count(1, 256, command.Options.Threads)) return std::nullopt;
    } else if (arg == "--database" && has_value) {
      command.Options.Database = args[++i];
    } else {
      error = arg + ": not a switch of tardex-web (see tardex-web --help)";
      return std::nullopt;
    }
  }
  return command;
}

}  // namespace tardex::web
