// AssistantSettings: the assistant's three settings (whether rotation is on,
// the image folder, the rotation interval) as kept in AssistantKey, and the
// writes the assistant makes to them. The registry stays the reference: a
// write changes the field at once, the next load overrides it.
//
// One per WallpaperRotator, owned by it. Any thread: the settings watcher
// thread loads; the main thread sets the interval and toggles activation
// (commands and menu); the rotation thread reads the interval and the folder
// and switches rotation off. The settings' own lock guards the three fields,
// so no thread sees a half-written folder; it is never held across a
// registry call or a call into the tray.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/thread_annotations.h"

namespace quillora::assistant {

class AssistantTray;

inline constexpr std::string_view AssistantKey = "SOFTWARE\\RovodaZozud\\QuilloraAssistant";

inline constexpr std::uint32_t kMinIntervalMs = 60'000;
inline constexpr std::uint32_t kMaxIntervalMs = 86'400'000;
inline constexpr std::uint32_t kDefaultIntervalMs = 1'800'000;

// Seconds to milliseconds in unsigned 32-bit arithmetic (the product wraps),
// then held to kMinIntervalMs ... kMaxIntervalMs.
std::uint32_t intervalMsFromSeconds(std::uint32_t seconds);

class AssistantSettings {
  public:
    // Opens AssistantKey, creating it when missing; throws std::runtime_error
    // "unable to create registry under current user" when neither works.
    explicit AssistantSettings(std::shared_ptr<AssistantTray> tray);
    AssistantSettings(const AssistantSettings&) = delete;
    AssistantSettings& operator=(const AssistantSettings&) = delete;

    // The open key, for the watcher's change notification.
    const platform::RegistryKey& key() const { return key_; }

    // Rereads the three values. With rotation on, answers the image folder
    // to list; with rotation off, std::nullopt, and the folder and interval
    // keep what they had.
    std::optional<std::u16string> load() EXCLUDES(mutex_);
    // Writes IntervalSeconds; the interval changes even when the write fails
    // (the tray then shows error 1).
    void setInterval(std::int32_t seconds) EXCLUDES(mutex_);
    // Writes the opposite state into Activation; returns the resulting state
    // (the old one, with error 2 on the tray, when the write fails).
    bool toggleActivation() EXCLUDES(mutex_);
    // Writes Activation 0 because the wallpaper was changed from outside;
    // rotation is off here only when the write succeeded (else error 2).
    void deactivate() EXCLUDES(mutex_);

    bool isActive() const EXCLUDES(mutex_);
    std::uint32_t intervalMs() const EXCLUDES(mutex_);
    std::uint32_t intervalSeconds() const { return intervalMs() / 1000; }
    std::u16string imageFolder() const EXCLUDES(mutex_);

  private:
    bool queryNumber(std::u16string_view name, std::uint32_t& out) const;
    std::u16string queryFolder() const;
    bool writeNumber(std::u16string_view name, std::uint32_t value) const;

    platform::RegistryKey key_;  // set once by the constructor
    const std::shared_ptr<AssistantTray> tray_;

    mutable platform::Mutex mutex_;
    bool active_ GUARDED_BY(mutex_) = false;
    std::u16string imageFolder_ GUARDED_BY(mutex_);
    std::uint32_t intervalMs_ GUARDED_BY(mutex_) = 5000;
};

}  // namespace quillora::assistant
