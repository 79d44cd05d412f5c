// The playlist endpoints: POST /screensaver/playlist and POST
// /wallpaper/playlist, each taking a JSON list of asset paths.
//
// Threads and ownership as for every SettingsEndpoint.
#pragma once

#include "browser/settings/settings_endpoint.h"

namespace quillora {

class ScreensaverPlaylistHandler : public SettingsEndpoint {
  public:
    using SettingsEndpoint::SettingsEndpoint;
    std::string pattern() const override { return R"(\/screensaver\/playlist)"; }
    std::string methods() const override { return "POST"; }
    int handle(const LocalRequest& request, LocalResponse& response) override;
};

class WallpaperPlaylistHandler : public SettingsEndpoint {
  public:
    using SettingsEndpoint::SettingsEndpoint;
    std::string pattern() const override { return R"(\/wallpaper\/playlist)"; }
    std::string methods() const override { return "POST"; }
    int handle(const LocalRequest& request, LocalResponse& response) override;
};

}  // namespace quillora
