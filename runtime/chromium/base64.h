// Base64 (RFC 4648, with padding) as the DevTools protocol carries bodies.
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillora::runtime {

std::string base64Encode(std::string_view bytes);
// Appends the encoding of `bytes` to `text`; a body encoded in pieces whose
// sizes (all but the last) are multiples of three reads as one encoding.
void base64Append(std::string& text, std::string_view bytes);
// std::nullopt for text that is not base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace quillora::runtime
