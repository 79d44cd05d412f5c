// One request to a themes host over a settings back end of the caller's,
// answered on the caller's thread as the worker would: what the settings
// tests and the settings benchmark send.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "browser/local/themes_host_handler.h"
#include "browser/settings/settings_endpoints.h"
#include "browser/settings/system_settings.h"

namespace quillora::testing {

struct ThemesAnswer {
    int status = 0;
    std::string body;
};

inline ThemesAnswer askThemes(std::function<std::unique_ptr<SystemSettings>()> makeBackEnd,
                              const std::string& method, const std::string& path,
                              const std::string& body = {}) {
    ThemesHostHandler handler(settingsThemesSetup(std::move(makeBackEnd)));
    LocalRequest request;
    request.method = method;
    request.path = path;
    request.body.assign(body.begin(), body.end());
    LocalResponse response;
    const int status = handler.handle(request, response);
    return {status, std::string(response.body.begin(), response.body.end())};
}

}  // namespace quillora::testing
