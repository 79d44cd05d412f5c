// The screensaver endpoints: registration (PUT /screensaver/activation) and
// the timeout and password-on-resume settings (/screensaver/settings/NAME).
//
// Threads and ownership as for every SettingsEndpoint.
#pragma once

#include "browser/settings/settings_endpoint.h"

namespace quillora {

class ScreensaverActivationHandler : public SettingsEndpoint {
  public:
    using SettingsEndpoint::SettingsEndpoint;
    std::string pattern() const override { return R"(\/screensaver\/activation)"; }
    std::string methods() const override { return "PUT"; }
    int handle(const LocalRequest& request, LocalResponse& response) override;
};

class ScreensaverSettingsHandler : public SettingsEndpoint {
  public:
    using SettingsEndpoint::SettingsEndpoint;
    std::string pattern() const override { return R"(\/screensaver\/settings\/?(.*)?)"; }
    std::string methods() const override { return "PUT,GET"; }
    int handle(const LocalRequest& request, LocalResponse& response) override;

  private:
    int put(const LocalRequest& request, LocalResponse& response);
};

}  // namespace quillora
