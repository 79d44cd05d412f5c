// Text from outside the program (bus callers' names and reasons, file names
// from a folder another user can write to, page input) made safe for one log
// line: control characters are escaped so a caller cannot start a forged line,
// bytes that are not UTF-8 are escaped so the log stays readable text, and the
// length is bounded so a caller cannot grow one line past the log's rotation.
//
// Pure functions without state; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillora {

// The most bytes of a caller's text that one log line quotes.
inline constexpr std::size_t kLogTextLimit = 256;

// `text` with "\n", "\r", "\t" and "\\" written as those escapes, every other
// control character (below 0x20 and 0x7F), every byte of an ill-formed UTF-8
// sequence, and U+2028 and U+2029 written as "\xNN" per byte, and well-formed
// UTF-8 kept as it is. Past `limit` bytes of the text it stops at a character
// boundary and adds "… (N bytes)" with the text's whole length.
std::string logText(std::string_view text, std::size_t limit = kLogTextLimit);

}  // namespace quillora
