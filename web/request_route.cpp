/*
 * Sorts a request into a page, a file or nothing by plain string checks, without touching the
 * table. The views in the Route point into `path`, so they last only as long as the caller's text.
 */
#include "web/request_route.hpp"

#include "web/links/link_token.hpp"

namespace tardex::web {

Route RouteOf(std::string_view method, std::string_view path) {
  if (method != "GET" && method != "HEAD") return {};
  if (path.empty() || path.front() != '/') return {};
  path.remove_prefix(1);
  const std::size_t slash = path.find('/');
  const std::string_view token = path.substr(0, slash);
  if (!links::HasTokenShape(token)) return {};
  if (slash == std::string_view::npos) return {RouteKind::Page, token, {}, false};
  const std::string_view name = path.substr(slash + 1);
  if (name.empty()) return {RouteKind::Page, token, {}, true};
  return {RouteKind::File, token, name, false};
}

}  // namespace tardex::web
