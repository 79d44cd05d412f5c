// Reading an update feed (an RSS appcast whose items carry a version) and
// comparing program versions. The feed is read by an XML parser (expat) that
// keeps no recursion of its own per element or character, so no feed can
// exhaust the stack; a feed with a document type declaration is refused, as
// an appcast needs none and entities are the parser's riskiest part.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillora::platform {

struct AppcastItem {
    std::string version;  // sparkle:version of the enclosure, or the <sparkle:version> element
    std::string title;
    std::string downloadUrl;
};

// The largest feed that is read; the checker stops a longer download.
inline constexpr std::size_t kMaxAppcastBytes = 4 * 1024 * 1024;

// The item with the highest version; std::nullopt when the text holds no
// item with a version, is not well-formed XML, declares a document type or
// is longer than kMaxAppcastBytes. `problem`, when given, then says why.
std::optional<AppcastItem> newestAppcastItem(std::string_view feed, std::string* problem = nullptr);

// Negative, zero or positive as `a` is older than, the same as or newer than
// `b`. Dot-separated numbers compare numerically; a pre-release suffix
// ("1.0.1028-beta") is older than the same numbers without one.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace quillora::platform
