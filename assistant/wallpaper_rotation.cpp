// The rotation half of WallpaperRotator: applyState, stopRotation and the
// rotation thread.
#include "assistant/assistant_tray.h"
#include "assistant/rotation_clock.h"
#include "assistant/wake_signal.h"
#include "assistant/wallpaper_rotator.h"
#include "platform/thread_start.h"
#include "platform/wallpaper_parameters.h"
#include "platform/win32_error.h"

namespace quillora::assistant {
namespace {

constexpr std::uint32_t kWallpaperFlags =
    platform::kSpifUpdateIniFile | platform::kSpifSendWinIniChange;
constexpr int kMaxRetries = 5;  // six attempts in all

}  // namespace

void WallpaperRotator::applyState() {
    std::lock_guard lock(stateMutex_);
    if (running_) stopRotation();
    const bool empty = deck_.isEmpty();
    if (!active_ || empty) {
        if (empty) {
            // Best effort, as on Windows: the assistant has nobody to tell.
            (void)platform::setDeskWallpaper(u"", kWallpaperFlags);
            (void)platform::setSysColor(platform::kColorBackground, 0);
        }
        return;
    }
    if (rotation_.joinable()) rotation_.join();  // ended by itself
    // The signal exists before the thread does, so a stop can always reach it.
    wake_ = std::make_shared<WakeSignal>();
    running_ = true;
    rotation_ = platform::startThread([this, wake = wake_] { rotate(wake); });
}

void WallpaperRotator::stopRotation() {
    running_ = false;
    if (wake_) wake_->set();
    if (rotation_.joinable() && rotation_.get_id() != std::this_thread::get_id()) {
        rotation_.join();
    }
}

void WallpaperRotator::rotate(std::shared_ptr<WakeSignal> wake) {
    while (running_) {
        setNextWallpaper();
        wake->waitUntil(std::chrono::system_clock::now() + realWait(intervalMs_.load()));
        if (!wallpaperIsOurs()) {
            deactivateFromRotation(*wake);
            return;
        }
    }
}

// A missing file is skipped for the next image, six attempts at most; other
// failures wait for the next turn. An empty deal (the deck was emptied by a
// reload) skips the turn.
void WallpaperRotator::setNextWallpaper() {
    std::u16string path = deck_.next();
    for (int tries = 0; !path.empty();) {
        const platform::Win32Error error = platform::setDeskWallpaper(path, kWallpaperFlags);
        if (error == platform::kErrorSuccess) return;
        ++tries;
        if (error != platform::kErrorFileNotFound || deck_.isEmpty() || tries > kMaxRetries) {
            return;
        }
        path = deck_.next();
    }
}

bool WallpaperRotator::wallpaperIsOurs() const {
    char16_t buffer[platform::kMaxWallpaperUnits] = {};
    // Unread, the buffer stays "": a wallpaper that is not ours.
    (void)platform::getDeskWallpaper(buffer, platform::kMaxWallpaperUnits);
    const std::u16string_view wallpaper(buffer);
    return wallpaper.starts_with(imageFolder());
}

// The wallpaper came from elsewhere: the user chose it, so rotation goes off.
void WallpaperRotator::deactivateFromRotation(WakeSignal& wake) {
    if (writeNumber(u"Activation", 0)) {
        active_ = false;
    } else {
        tray_->notifyError(2);
    }
    running_ = false;
    wake.set();
}

}  // namespace quillora::assistant
