/*
 * Wires the eight settings handlers to one back end and wraps that as the themes set-up, which
 * builds a fresh back end each time it runs.
 */
#include "browser/settings/settings_endpoints.h"

#include "browser/settings/assistant_endpoints.h"
#include "browser/settings/playlist_endpoints.h"
#include "browser/settings/power_settings_handler.h"
#include "browser/settings/screensaver_endpoints.h"
#include "browser/settings/wallpaper_settings_handler.h"

namespace quillora {

void registerSettingsEndpoints(RouteTable& table, SystemSettings& settings) {
    table.add(std::make_unique<ScreensaverActivationHandler>(settings));
    table.add(std::make_unique<ScreensaverPlaylistHandler>(settings));
    table.add(std::make_unique<WallpaperPlaylistHandler>(settings));
    table.add(std::make_unique<WallpaperSettingsHandler>(settings));
    table.add(std::make_unique<AssistantSettingsHandler>(settings));
    table.add(std::make_unique<AssistantLaunchHandler>(settings));
    table.add(std::make_unique<ScreensaverSettingsHandler>(settings));
    table.add(std::make_unique<PowerSettingsHandler>(settings));
}

ThemesSetup settingsThemesSetup(std::function<std::unique_ptr<SystemSettings>()> makeBackEnd) {
    // The back end moves from unique to shared ownership and is handed back as shared_ptr<void>;
    // the handlers keep only references, so the holder of the returned pointer must keep it while
    // the table's handlers can run.
    return [makeBackEnd = std::move(makeBackEnd)](RouteTable& table) -> std::shared_ptr<void> {
        std::shared_ptr<SystemSettings> backEnd = makeBackEnd();
        registerSettingsEndpoints(table, *backEnd);
        return backEnd;
    };
}

}  // namespace quillora
