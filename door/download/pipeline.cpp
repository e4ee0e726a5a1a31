#include "door/download/pipeline.hpp"

namespace tardex {

// Provisional until the download pipeline lands: a match leads back to a new request.
Next SelectProtocol(Session&, const TapeEntry&) { return Next::FileRequest; }
Next EmptyFileNotice(Session&, const TapeEntry&) { return Next::FileRequest; }

}  // namespace tardex
