// WallpaperRotator: the assistant's settings (whether rotation is on, the
// image folder, the interval) kept in AssistantKey, the watcher that rereads
// them after every change of the key, and the rotation thread that changes
// the wallpaper before Windows 8.
//
// Made once at start-up on the main thread and shared (std::shared_ptr) by
// the entry point and the tray. Threads:
// - main thread: setInterval, toggleActivation, isActive, intervalSeconds
//   (commands and menu), setWindow and startWatcher once, shutdown at the end;
// - settings watcher thread (its own): loadSettings and applyState;
// - rotation thread (at most one, its own): deals images, waits, and switches
//   rotation off when the wallpaper was changed from outside.
// The state lock is held for all of applyState; the deck has its own lock;
// the folder text has its own lock, so no thread sees it half-written;
// active, running and the interval are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "assistant/image_deck.h"
#include "platform/registry.h"
#include "platform/waitable_event.h"
#include "platform/window_messages.h"

namespace quillora::assistant {

class AssistantTray;
class WakeSignal;

inline constexpr std::string_view AssistantKey = "SOFTWARE\\RovodaZozud\\QuilloraAssistant";

// Posted to the window after every reload.
inline constexpr std::uint32_t SettingsChangedMessage = platform::kWmUser + 2;

inline constexpr std::uint32_t kMinIntervalMs = 60'000;
inline constexpr std::uint32_t kMaxIntervalMs = 86'400'000;
inline constexpr std::uint32_t kDefaultIntervalMs = 1'800'000;

// Seconds to milliseconds in unsigned 32-bit arithmetic (the product wraps),
// then held to kMinIntervalMs ... kMaxIntervalMs.
std::uint32_t intervalMsFromSeconds(std::uint32_t seconds);

class WallpaperRotator {
  public:
    // Opens AssistantKey, creating it when missing; throws std::runtime_error
    // "unable to create registry under current user" when neither works.
    explicit WallpaperRotator(std::shared_ptr<AssistantTray> tray);
    ~WallpaperRotator();
    WallpaperRotator(const WallpaperRotator&) = delete;
    WallpaperRotator& operator=(const WallpaperRotator&) = delete;

    // Rereads the three values and, when rotation is on, the image list.
    void loadSettings();
    // Writes IntervalSeconds; the in-memory interval changes even when the
    // write fails (the tray then shows error 1).
    void setInterval(std::int32_t seconds);
    // Writes the opposite state into Activation; returns the resulting state
    // (the old one, with error 2 on the tray, when the write fails).
    bool toggleActivation();
    bool isActive() const { return active_.load(); }
    std::uint32_t intervalSeconds() const { return intervalMs_.load() / 1000; }
    std::u16string imageFolder() const;

    void setWindow(platform::WindowHandle window) { window_ = window; }
    void startWatcher();
    // Stops the watcher and the rotation and waits for both; called once by
    // the entry point before the process ends, so no thread of the rotator
    // runs while the process is taken down.
    void shutdown();

    // Stops a running rotation, then starts one when rotation is on and there
    // are images; with no images, removes the wallpaper and makes the
    // background black. Watcher thread only.
    void applyState();
    // Watcher thread only, with the state lock held (or at shutdown).
    void stopRotation();

  private:
    bool queryNumber(std::u16string_view name, std::uint32_t& out) const;
    std::u16string queryFolder() const;
    bool writeNumber(std::u16string_view name, std::uint32_t value) const;
    void setImageFolder(std::u16string folder);
    void watch();
    bool waitForChange(platform::WaitableEvent& changed);
    void rotate(std::shared_ptr<WakeSignal> wake);
    void setNextWallpaper();
    bool wallpaperIsOurs() const;
    void deactivateFromRotation(WakeSignal& wake);

    platform::RegistryKey key_;
    std::shared_ptr<AssistantTray> tray_;
    std::atomic<bool> active_{false};
    std::atomic<std::uint32_t> intervalMs_{5000};
    mutable std::mutex folderMutex_;
    std::u16string imageFolder_;
    platform::WindowHandle window_ = 0;
    ImageDeck deck_;

    std::mutex stateMutex_;
    std::atomic<bool> running_{false};
    std::thread rotation_;
    std::shared_ptr<WakeSignal> wake_;

    std::thread watcher_;
    platform::WaitableEvent stopWatcher_{platform::WaitableEvent::ResetMode::Manual};
};

}  // namespace quillora::assistant
