// Writing outside text into a JavaScript string literal inside an HTML
// <script> element, so that the text can neither end the string nor the
// script.
//
// Pure function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillora {

// The text escaped for a literal delimited by `quote` (' or "), without the
// delimiters: the quote, "\", line breaks and other control characters,
// "<" (which could start "</script>" or "<!--"), U+2028 and U+2029 are
// escaped; every other byte, UTF-8 included, is copied unchanged, so an
// ordinary address comes out as it went in.
std::string escapeJavaScriptString(std::string_view text, char quote);

}  // namespace quillora
