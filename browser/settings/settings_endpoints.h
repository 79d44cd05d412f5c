// The eight endpoints of the themes host, registered over one back end.
//
// Called by the themes set-up on the runtime's IO thread for every request.
#pragma once

#include <functional>
#include <memory>

#include "browser/local/route_table.h"
#include "browser/local/themes_host_handler.h"
#include "browser/settings/system_settings.h"

namespace quillora {

// Registers the endpoints in their order: screensaver activation, screensaver
// playlist, wallpaper playlist, wallpaper settings, assistant settings,
// assistant launch, screensaver settings, power settings.
void registerSettingsEndpoints(RouteTable& table, SystemSettings& settings);

// The set-up the themes host runs for every request: a new back end from
// `makeBackEnd`, then the endpoints over it.
ThemesSetup settingsThemesSetup(std::function<std::unique_ptr<SystemSettings>()> makeBackEnd);

}  // namespace quillora
