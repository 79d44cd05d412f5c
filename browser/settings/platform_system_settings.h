// The settings back end of this system: every operation reads or changes
// the system's current state (registry, power scheme, files and hard links of
// the data folder, the assistant, the slideshow library) when it is called.
//
// Built per themes request by the themes set-up and owned by that request's
// host handler; used on the themes worker thread only. Holds nothing but the
// data folder's paths it works in. Some operations call others through the
// interface, so a subclass sees those calls.
#pragma once

#include "browser/settings/system_settings.h"
#include "common/data_folder.h"
#include "platform/thread_checker.h"

namespace quillora {

class PlatformSystemSettings : public SystemSettings {
  public:
    // Works in the process's data folder.
    PlatformSystemSettings();
    explicit PlatformSystemSettings(DataFolder folder);

    // Screensaver
    bool isScreensaverActive() override;
    [[nodiscard]] ErrorCode activateScreensaver() override;
    [[nodiscard]] ErrorCode deactivateScreensaver() override;
    [[nodiscard]] ErrorCode setScreensaverSecure(bool secure) override;
    bool isScreensaverSecure() override;
    [[nodiscard]] ErrorCode setScreensaverTimeout(std::int32_t seconds) override;
    std::int32_t getScreensaverTimeout() override;

    // Playlists
    [[nodiscard]] ErrorCode setScreensaverPlaylist(const std::vector<std::string>& assets) override;
    [[nodiscard]] ErrorCode readScreensaverPlaylist(std::string& script) override;
    [[nodiscard]] ErrorCode setWallpaperPlaylist(const std::vector<std::string>& assets) override;
    [[nodiscard]] ErrorCode listWallpapers(std::vector<std::string>& names) override;

    // Wallpaper rotation
    [[nodiscard]] ErrorCode setRotationFrequency(std::int32_t seconds) override;

    // Assistant
    [[nodiscard]] ErrorCode setAssistantStartup(bool enabled) override;
    bool isAssistantStartup() override;
    [[nodiscard]] ErrorCode launchAssistant() override;

    // Power
    [[nodiscard]] ErrorCode setDisplayTimeout(std::uint32_t seconds) override;
    PowerTimeout getDisplayTimeout() override;
    [[nodiscard]] ErrorCode setLockscreenTimeout(std::uint32_t seconds) override;
    PowerTimeout getLockscreenTimeout() override;
    bool isLaptop() override;

  private:
    [[nodiscard]] ErrorCode startAssistantRotation(std::size_t playlistSize, bool fillStyle);
    void startDesktopService();
    // Puts `text` in place of PlaylistScript; false when it cannot.
    bool writeScript(const std::string& text) const;

    DataFolder folder_;
    // Built on the IO thread; bound to the worker by the first operation.
    platform::ThreadChecker workerThread_;
};

}  // namespace quillora
