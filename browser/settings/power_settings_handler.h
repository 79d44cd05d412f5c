// The power endpoint: the display-off timeouts (/powersettings/settings/NAME).
//
// Threads and ownership as for every SettingsEndpoint.
#pragma once

#include "browser/settings/settings_endpoint.h"

namespace quillora {

class PowerSettingsHandler : public SettingsEndpoint {
  public:
    using SettingsEndpoint::SettingsEndpoint;
    std::string pattern() const override { return R"(\/powersettings\/settings\/?(.*)?)"; }
    std::string methods() const override { return "PUT,GET"; }
    int handle(const LocalRequest& request, LocalResponse& response) override;

  private:
    int put(const LocalRequest& request, LocalResponse& response);
};

}  // namespace quillora
