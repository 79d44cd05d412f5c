// Reading an update feed (an RSS appcast whose items carry a version) and
// comparing program versions. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillora::platform {

struct AppcastItem {
    std::string version;   // sparkle:version of the enclosure, or the <sparkle:version> element
    std::string title;
    std::string downloadUrl;
};

// The item with the highest version; std::nullopt when the text holds no
// item with a version (which includes text that is not a feed at all).
std::optional<AppcastItem> newestAppcastItem(std::string_view feed);

// Negative, zero or positive as `a` is older than, the same as or newer than
// `b`. Dot-separated numbers compare numerically; a pre-release suffix
// ("1.0.1028-beta") is older than the same numbers without one.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace quillora::platform
