#include "assistant/settings_watcher.h"

#include <cstdlib>

#include "platform/thread_start.h"
#include "platform/win32_error.h"

namespace quillora::assistant {

SettingsWatcher::SettingsWatcher(const platform::RegistryKey& key, Reload reload)
    : key_(key), reload_(std::move(reload)) {}

SettingsWatcher::~SettingsWatcher() { stop(); }

void SettingsWatcher::start() {
    DCHECK_ON_THREAD(mainThread_);
    thread_ =
        platform::startThread([this, changed = armChange()]() mutable { run(std::move(changed)); });
}

void SettingsWatcher::stop() {
    DCHECK_ON_THREAD(mainThread_);
    if (!thread_.joinable()) return;
    stop_.set();
    thread_.join();
}

std::unique_ptr<platform::WaitableEvent> SettingsWatcher::armChange() const {
    auto changed =
        std::make_unique<platform::WaitableEvent>(platform::WaitableEvent::ResetMode::Manual);
    if (!changed->isValid() ||
        platform::regNotifyChangeKeyValue(key_, *changed) != platform::kErrorSuccess) {
        return nullptr;
    }
    return changed;
}

// The change event is armed before the settings are read, so a change that
// lands while they are being read signals it instead of being missed. A
// change event that cannot be made or armed ends the watcher silently; a
// wait that fails ends the process with its error as the exit code, as a
// failed wait does on Windows.
void SettingsWatcher::run(std::unique_ptr<platform::WaitableEvent> changed) {
    for (bool first = true;; first = false) {
        if (!first) changed = armChange();
        reload_(first);
        if (!changed) return;
        const platform::WaitResult result = platform::waitForAny({&stop_, changed.get()});
        if (result.outcome != platform::WaitResult::Outcome::Signalled) {
            std::_Exit(static_cast<int>(result.error));
        }
        if (result.index == 0) return;
    }
}

}  // namespace quillora::assistant
