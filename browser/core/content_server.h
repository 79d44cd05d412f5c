// Addresses on the maker's content server: the remote configurator page, the
// update checker's appcast feed and the content-updates file. The origin is
// built in, or taken from $QUILLORA_CONTENT_SERVER (an origin such as
// http://127.0.0.1:8080) so a local server can stand in for it.
//
// Pure functions over the environment; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillora {

inline constexpr std::string_view kBuiltInContentServer = "https://content.quillora.app";
inline constexpr std::string_view kStartPagePath = "/v2/latest/index.html";
inline constexpr std::string_view kAppcastPath = "/v2/installer/latest/appcast-win.xml";
inline constexpr std::string_view kContentUpdatesPath = "/v2/latest/content/updates.json";

// The origin without a trailing "/". A QUILLORA_CONTENT_SERVER that is not an
// http:// or https:// address is ignored.
std::string contentServerOrigin();

// contentServerOrigin() + path.
std::string contentServerAddress(std::string_view path);

}  // namespace quillora
