#pragma once
// What a request asks for, from its method and its path alone (the library has already taken off
// the query and undone the %-escapes). Only three shapes are ever served:
//   /TOKEN        and  /TOKEN/       the link's page
//   /TOKEN/NAME                      the file, when NAME is the link's own name
// The path is never a file name: the file served is the one the link's row names.
#include <string_view>

namespace tardex::web {

enum class RouteKind { NotFound, Page, File };

struct Route {
  RouteKind Kind = RouteKind::NotFound;
  std::string_view Token;  // of a token's shape, for Page and File
  std::string_view Name;   // for File: still to be compared with the link's name
  bool Slash = false;      // for Page: the path ended in '/' (the button's address is relative)
};

// GET and HEAD only; anything else is not found.
Route RouteOf(std::string_view method, std::string_view path);

}  // namespace tardex::web
