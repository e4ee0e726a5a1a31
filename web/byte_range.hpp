#pragma once
// The part of the file a request's Range header asks for. One range of bytes is honoured (a
// browser or curl resuming asks for "bytes=N-"); several ranges, another unit or a header that
// does not parse are answered with the whole file, as HTTP allows. If-Range is honoured by
// sending the whole file: the server gives no validator a client could have kept.
#include <optional>
#include <string_view>

namespace tardex::web {

enum class RangeAnswer { Whole, Part, Unsatisfiable };

struct RangeChoice {
  RangeAnswer Answer = RangeAnswer::Whole;
  long long First = 0;   // first byte sent
  long long Length = 0;  // bytes sent: the size for Whole, 0 for Unsatisfiable
};

RangeChoice ChooseRange(std::optional<std::string_view> range, bool has_if_range, long long size);

}  // namespace tardex::web
