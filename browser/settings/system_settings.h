// The settings back end behind the themes host: the system work that the
// eight settings endpoints ask for (screensaver registration and settings,
// power timeouts, playlists, wallpaper rotation, the assistant).
//
// One back end is built for every themes request by that request's host
// handler, which owns it; the endpoints hold plain references. Used on the
// themes worker thread only. Implementations keep no state: every call reads
// the system's current state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/error_code.h"

namespace quillora {

// Two timeouts in seconds; 0 means never.
struct PowerTimeout {
    std::uint32_t acValue = 60;  // on mains power
    std::uint32_t dcValue = 60;  // on battery
};

class SystemSettings {
  public:
    virtual ~SystemSettings() = default;

    virtual bool isScreensaverActive() = 0;
    [[nodiscard]] virtual ErrorCode activateScreensaver() = 0;
    [[nodiscard]] virtual ErrorCode deactivateScreensaver() = 0;
    [[nodiscard]] virtual ErrorCode setScreensaverPlaylist(
        const std::vector<std::string>& assets) = 0;
    [[nodiscard]] virtual ErrorCode readScreensaverPlaylist(std::string& script) = 0;
    [[nodiscard]] virtual ErrorCode setWallpaperPlaylist(
        const std::vector<std::string>& assets) = 0;
    [[nodiscard]] virtual ErrorCode listWallpapers(std::vector<std::string>& names) = 0;
    [[nodiscard]] virtual ErrorCode setRotationFrequency(std::int32_t seconds) = 0;
    [[nodiscard]] virtual ErrorCode setAssistantStartup(bool enabled) = 0;
    virtual bool isAssistantStartup() = 0;
    [[nodiscard]] virtual ErrorCode launchAssistant() = 0;
    [[nodiscard]] virtual ErrorCode setScreensaverSecure(bool secure) = 0;
    virtual bool isScreensaverSecure() = 0;
    [[nodiscard]] virtual ErrorCode setScreensaverTimeout(std::int32_t seconds) = 0;
    virtual std::int32_t getScreensaverTimeout() = 0;
    [[nodiscard]] virtual ErrorCode setDisplayTimeout(std::uint32_t seconds) = 0;
    virtual PowerTimeout getDisplayTimeout() = 0;
    [[nodiscard]] virtual ErrorCode setLockscreenTimeout(std::uint32_t seconds) = 0;
    virtual PowerTimeout getLockscreenTimeout() = 0;
    virtual bool isLaptop() = 0;
};

}  // namespace quillora
