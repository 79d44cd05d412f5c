/*
 * Parses $QUILLORA_OS_VERSION as two unsigned decimal numbers joined by a single dot, and falls
 * back to the default 10.0 on any other form, including a number too large for 32 bits.
 */
#include "platform/os_version.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace quillora::platform {

OsVersion osVersion() {
    const char* value = std::getenv("QUILLORA_OS_VERSION");
    if (value == nullptr) return {};
    const std::string_view text(value);
    const char* end = text.data() + text.size();
    OsVersion version;
    auto [afterMajor, majorError] = std::from_chars(text.data(), end, version.major);
    // A bare "6", or a number followed by anything but a dot, gives 10.0, not 6.0.
    if (majorError != std::errc() || afterMajor == end || *afterMajor != '.') return {};
    auto [afterMinor, minorError] = std::from_chars(afterMajor + 1, end, version.minor);
    // Trailing text after the minor number, as in "6.1.7600", rejects the whole value.
    if (minorError != std::errc() || afterMinor != end) return {};
    return version;
}

}  // namespace quillora::platform
