// A request's path and its Range header, any bytes at all: the first byte picks the method and the
// file's size, the rest up to a NUL is the path, and what follows is the Range. A route's token is
// always of a token's shape and its name always what follows the token in the path; a part of
// the file always lies inside it, and a file outside the link is never reached by either.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.hpp"
#include "web/byte_range.hpp"
#include "web/links/link_token.hpp"
#include "web/request_route.hpp"

using namespace tardex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr const char* kMethods[] = {"GET", "HEAD", "POST", "OPTIONS"};
  static constexpr long long kSizes[] = {0, 1, 1000, 1LL << 40};
  const char* method = kMethods[data[0] & 3];
  const long long file_size = kSizes[(data[0] >> 2) & 3];
  const bool if_range = (data[0] & 16) != 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string_view path = rest.substr(0, nul);

  const web::Route route = web::RouteOf(method, path);
  if (route.Kind != web::RouteKind::NotFound) {
    if (std::string_view(method) != "GET" && std::string_view(method) != "HEAD")
      fuzz::Finding("a route for a request that is neither GET nor HEAD");
    if (!links::HasTokenShape(route.Token)) fuzz::Finding("a route whose token is not of a token's shape");
    const std::string expected = "/" + std::string(route.Token) +
                                 (route.Kind == web::RouteKind::File ? "/" + std::string(route.Name)
                                                                     : route.Slash ? "/" : "");
    if (path != expected) fuzz::Finding("a route that is not its path: " + std::string(path));
  }

  if (nul != std::string_view::npos) {
    const web::RangeChoice choice = web::ChooseRange(rest.substr(nul + 1), if_range, file_size);
    switch (choice.Answer) {
      case web::RangeAnswer::Whole:
        if (choice.First != 0 || choice.Length != file_size) fuzz::Finding("a whole file that is not the file");
        break;
      case web::RangeAnswer::Part:
        if (choice.First < 0 || choice.Length < 1 || choice.First + choice.Length > file_size)
          fuzz::Finding("a part outside the file: " + std::to_string(choice.First) + "+" +
                        std::to_string(choice.Length));
        break;
      case web::RangeAnswer::Unsatisfiable:
        if (file_size == 0) fuzz::Finding("an empty file refused a range rather than sent whole");
        break;
    }
  }
  return 0;
}
