// The assistant endpoints: its start-with-the-session choice
// (/assistant/settings) and starting it (PUT /assistant/launch).
//
// Threads and ownership as for every SettingsEndpoint.
#pragma once

#include "browser/settings/settings_endpoint.h"

namespace quillora {

class AssistantSettingsHandler : public SettingsEndpoint {
  public:
    using SettingsEndpoint::SettingsEndpoint;
    std::string pattern() const override { return R"(\/assistant\/settings)"; }
    std::string methods() const override { return "PUT,GET"; }
    int handle(const LocalRequest& request, LocalResponse& response) override;
};

class AssistantLaunchHandler : public SettingsEndpoint {
  public:
    using SettingsEndpoint::SettingsEndpoint;
    std::string pattern() const override { return R"(\/assistant\/launch)"; }
    std::string methods() const override { return "PUT"; }
    int handle(const LocalRequest& request, LocalResponse& response) override;
};

}  // namespace quillora
