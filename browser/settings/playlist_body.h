// The body of a playlist request: a JSON list of asset paths.
//
// Pure function; the themes worker thread calls it.
#pragma once

#include <string>
#include <vector>

#include "browser/local/local_request.h"
#include "common/error_code.h"

namespace quillora {

// An array gives its elements in order, an object its member values in key
// order, null nothing, any other single value one entry. Every entry must be
// a JSON string; anything else, or a body that is not JSON, gives
// ErrorCode::kBadArguments and an empty list.
[[nodiscard]] ErrorCode parsePlaylistBody(const Bytes& body, std::vector<std::string>& assets);

}  // namespace quillora
