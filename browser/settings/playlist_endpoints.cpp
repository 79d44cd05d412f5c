/*
 * Sends both playlist endpoints through one POST helper that parses the body and passes the asset
 * list to the matching back-end setter.
 */
#include "browser/settings/playlist_endpoints.h"

#include "browser/settings/playlist_body.h"

namespace quillora {
namespace {

template <typename Apply>
int postPlaylist(const LocalRequest& request, Apply apply) {
    if (request.method != "POST") return 501;
    std::vector<std::string> assets;
    // A bad body stops here, before the setter runs, so the playlist on disk stays as it was.
    if (const ErrorCode code = parsePlaylistBody(request.body, assets);
        code != ErrorCode::kSuccess) {
        return responseStatusFor(code);
    }
    // An empty list still reaches the setter, which clears that playlist.
    const ErrorCode code = apply(assets);
    return code == ErrorCode::kSuccess ? 200 : responseStatusFor(code);
}

}  // namespace

int ScreensaverPlaylistHandler::handle(const LocalRequest& request, LocalResponse&) {
    return postPlaylist(
        request, [this](const auto& assets) { return settings_.setScreensaverPlaylist(assets); });
}

int WallpaperPlaylistHandler::handle(const LocalRequest& request, LocalResponse&) {
    return postPlaylist(
        request, [this](const auto& assets) { return settings_.setWallpaperPlaylist(assets); });
}

}  // namespace quillora
