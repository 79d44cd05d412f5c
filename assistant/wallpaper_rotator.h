// WallpaperRotator: the assistant's wallpaper side, made of one object per
// job, each with its own thread rule:
// - AssistantSettings: the three settings in AssistantKey (any thread, its
//   own lock);
// - SettingsWatcher: its own thread, which rereads the settings after every
//   change of the key, re-applies the rotation and posts
//   SettingsChangedMessage to the window;
// - WallpaperRotation: before Windows 8, the rotation thread that changes
//   the wallpaper (driven from the watcher thread), over the ImageDeck (its
//   own lock).
//
// Made once at start-up on the main thread and shared (std::shared_ptr) by
// the entry point and the tray. The main thread calls everything except
// loadSettings and applyState (checked), which the watcher thread calls (and
// tests, before any watcher runs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "assistant/assistant_settings.h"
#include "assistant/image_deck.h"
#include "assistant/settings_watcher.h"
#include "assistant/wallpaper_rotation.h"
#include "platform/thread_checker.h"
#include "platform/window_messages.h"

namespace quillora::assistant {

class AssistantTray;

// Posted to the window after every reload.
inline constexpr std::uint32_t SettingsChangedMessage = platform::kWmUser + 2;

class WallpaperRotator {
  public:
    // Opens AssistantKey, creating it when missing; throws std::runtime_error
    // "unable to create registry under current user" when neither works.
    explicit WallpaperRotator(std::shared_ptr<AssistantTray> tray);
    ~WallpaperRotator();
    WallpaperRotator(const WallpaperRotator&) = delete;
    WallpaperRotator& operator=(const WallpaperRotator&) = delete;

    // Main thread: the commands and the menu.
    void setInterval(std::int32_t seconds);
    bool toggleActivation();
    bool isActive() const;
    std::uint32_t intervalSeconds() const;
    std::u16string imageFolder() const { return settings_.imageFolder(); }

    // Main thread, once each and in this order: the window that hears of
    // every reload, then the watcher.
    void setWindow(platform::WindowHandle window);
    void startWatcher();
    // Stops the watcher and the rotation and waits for both; called once by
    // the entry point before the process ends, so no thread of the rotator
    // runs while the process is taken down.
    void shutdown();

    // Watcher thread: rereads the settings and, when rotation is on, the
    // image list.
    void loadSettings();
    // Watcher thread: stops a running rotation and starts one as the
    // settings say (WallpaperRotation::apply).
    void applyState() { rotation_.apply(); }

  private:
    void reload(bool first);  // the watcher's callback

    platform::ThreadChecker mainThread_;
    AssistantSettings settings_;
    ImageDeck deck_;
    WallpaperRotation rotation_{settings_, deck_};
    platform::WindowHandle window_ = 0;  // set before the watcher starts
    SettingsWatcher watcher_{settings_.key(), [this](bool first) { reload(first); }};
};

}  // namespace quillora::assistant
