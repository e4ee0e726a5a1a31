#pragma once
// tardex-web's switches.
#include <optional>
#include <string>
#include <vector>

#include "web/web_server.hpp"

namespace tardex::web {

struct WebCommand {
  enum class Action { Serve, Help, Version } What = Action::Serve;
  WebOptions Options;
};

// "ADDR:PORT", "[IPv6]:PORT" or a port alone (on 127.0.0.1) into `options`. False for anything
// else: a port outside 0 to 65535, an empty address, text after the port.
bool ParseListen(const std::string& text, WebOptions& options);

// The switches after the program's name. Nothing, with one line in `error`, for a bad one.
std::optional<WebCommand> ParseWebCommand(const std::vector<std::string>& args, std::string& error);

extern const char kWebUsage[];

}  // namespace tardex::web
