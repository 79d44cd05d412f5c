// The wallpaper endpoint: the rotation interval (PUT /wallpaper/settings with
// {"rotate-frequency": seconds}).
//
// Threads and ownership as for every SettingsEndpoint.
#pragma once

#include "browser/settings/settings_endpoint.h"

namespace quillora {

class WallpaperSettingsHandler : public SettingsEndpoint {
  public:
    using SettingsEndpoint::SettingsEndpoint;
    std::string pattern() const override { return R"(\/wallpaper\/settings)"; }
    std::string methods() const override { return "PUT"; }
    int handle(const LocalRequest& request, LocalResponse& response) override;
};

}  // namespace quillora
