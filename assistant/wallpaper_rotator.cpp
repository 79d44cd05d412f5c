#include "assistant/wallpaper_rotator.h"

#include "assistant/image_list.h"
#include "common/processes.h"

namespace quillora::assistant {

WallpaperRotator::WallpaperRotator(std::shared_ptr<AssistantTray> tray)
    : settings_(std::move(tray)) {}

WallpaperRotator::~WallpaperRotator() { shutdown(); }

void WallpaperRotator::setInterval(std::int32_t seconds) {
    DCHECK_ON_THREAD(mainThread_);
    settings_.setInterval(seconds);
}

bool WallpaperRotator::toggleActivation() {
    DCHECK_ON_THREAD(mainThread_);
    return settings_.toggleActivation();
}

bool WallpaperRotator::isActive() const {
    DCHECK_ON_THREAD(mainThread_);
    return settings_.isActive();
}

std::uint32_t WallpaperRotator::intervalSeconds() const {
    DCHECK_ON_THREAD(mainThread_);
    return settings_.intervalSeconds();
}

void WallpaperRotator::setWindow(platform::WindowHandle window) {
    DCHECK_ON_THREAD(mainThread_);
    window_ = window;
}

void WallpaperRotator::startWatcher() {
    DCHECK_ON_THREAD(mainThread_);
    watcher_.start();
}

void WallpaperRotator::shutdown() {
    DCHECK_ON_THREAD(mainThread_);
    watcher_.stop();
    rotation_.handOver();
    rotation_.stop();
}

void WallpaperRotator::loadSettings() {
    if (const auto folder = settings_.load()) deck_.replace(listImages(*folder));
}

void WallpaperRotator::reload(bool first) {
    loadSettings();
    if (!isWindows8OrLater()) applyState();
    if (!first) (void)platform::postMessage(window_, SettingsChangedMessage, 0, 0);
}

}  // namespace quillora::assistant
