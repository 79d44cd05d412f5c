// SettingsWatcher: the thread that waits for changes of the assistant's key
// and calls back after each one, so that every change (the assistant's own
// writes included) reaches the settings and the rotation the same way.
//
// One per WallpaperRotator, owned by it. start and stop run on the main
// thread (checked); the callback runs on the watcher thread (its own): once
// at start, then after every change. The stop event is the only thing both
// threads touch, and it is safe on any thread.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/registry.h"
#include "platform/thread_checker.h"
#include "platform/waitable_event.h"

namespace quillora::assistant {

class SettingsWatcher {
  public:
    // `first` is true for the call at start.
    using Reload = std::function<void(bool first)>;

    // `key` must stay open for the watcher's whole life.
    SettingsWatcher(const platform::RegistryKey& key, Reload reload);
    ~SettingsWatcher();
    SettingsWatcher(const SettingsWatcher&) = delete;
    SettingsWatcher& operator=(const SettingsWatcher&) = delete;

    // Starts the thread; once. The first change notification is armed
    // before it returns, so a write the main thread makes right after (a
    // command it handles next) is seen even before the thread runs.
    void start();
    // Ends the thread and waits for it; afterwards the callback no longer
    // runs. A watcher that was never started, or that ended by itself, stops
    // at once.
    void stop();

  private:
    // The watcher thread; `changed` is the notification start armed, or
    // null when it could not be.
    void run(std::unique_ptr<platform::WaitableEvent> changed);

    // A notification of the key's next change; null when it cannot be armed.
    std::unique_ptr<platform::WaitableEvent> armChange() const;

    const platform::RegistryKey& key_;
    const Reload reload_;
    platform::WaitableEvent stop_{platform::WaitableEvent::ResetMode::Manual};
    std::thread thread_;
    platform::ThreadChecker mainThread_;
};

}  // namespace quillora::assistant
