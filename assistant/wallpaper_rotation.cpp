#include "assistant/wallpaper_rotation.h"

#include "assistant/assistant_settings.h"
#include "assistant/image_deck.h"
#include "assistant/wake_signal.h"
#include "common/app_log.h"
#include "common/desktop_control.h"
#include "common/real_wait.h"
#include "platform/thread_start.h"
#include "platform/wallpaper_parameters.h"
#include "platform/win32_error.h"

namespace quillora::assistant {
namespace {

constexpr std::uint32_t kWallpaperFlags =
    platform::kSpifUpdateIniFile | platform::kSpifSendWinIniChange;
constexpr int kMaxRetries = 5;  // six attempts in all

// The desktop shows what was written only while quillora-desktop runs; the
// write stands whether or not it starts.
void startDesktopService() {
    if (const ErrorCode code = ensureDesktopServiceRunning(); code != ErrorCode::kSuccess) {
        appLog(LogLevel::Warning, "quillora-desktop could not be started (error {})",
               toNumber(code));
    }
}

}  // namespace

WallpaperRotation::WallpaperRotation(AssistantSettings& settings, ImageDeck& deck)
    : settings_(settings), deck_(deck) {
    watcherThread_.detach();  // made on the main thread, used on the watcher's
}

WallpaperRotation::~WallpaperRotation() { stop(); }

void WallpaperRotation::apply() {
    DCHECK_ON_THREAD(watcherThread_);
    stop();
    const bool empty = deck_.isEmpty();
    if (!settings_.isActive() || empty) {
        if (empty) {
            // Best effort, as on Windows: the assistant has nobody to tell.
            (void)platform::setDeskWallpaper(u"", kWallpaperFlags);
            (void)platform::setSysColor(platform::kColorBackground, 0);
            startDesktopService();
        }
        return;
    }
    // The signal exists before the thread does, so a stop can always reach it.
    wake_ = std::make_shared<WakeSignal>();
    thread_ = platform::startThread([this, wake = wake_] { rotate(wake); });
}

// A thread that ended by itself (rotation switched off) is joined here too.
void WallpaperRotation::stop() {
    DCHECK_ON_THREAD(watcherThread_);
    if (wake_) wake_->set();
    if (thread_.joinable()) thread_.join();
}

void WallpaperRotation::rotate(const std::shared_ptr<WakeSignal>& wake) {
    while (!wake->isSet()) {
        setNextWallpaper();
        wake->waitUntil(std::chrono::system_clock::now() + realWait(settings_.intervalMs()));
        if (!wallpaperIsOurs()) {
            settings_.deactivate();
            wake->set();
            return;
        }
    }
}

// A missing file is skipped for the next image, six attempts at most; other
// failures wait for the next turn. An empty deal (the deck was emptied by a
// reload) skips the turn.
void WallpaperRotation::setNextWallpaper() {
    std::u16string path = deck_.next();
    for (int tries = 0; !path.empty();) {
        const platform::Win32Error error = platform::setDeskWallpaper(path, kWallpaperFlags);
        if (error == platform::kErrorSuccess) {
            startDesktopService();
            return;
        }
        ++tries;
        if (error != platform::kErrorFileNotFound || deck_.isEmpty() || tries > kMaxRetries) {
            return;
        }
        path = deck_.next();
    }
}

bool WallpaperRotation::wallpaperIsOurs() const {
    char16_t buffer[platform::kMaxWallpaperUnits] = {};
    // Unread, the buffer stays "": a wallpaper that is not ours.
    (void)platform::getDeskWallpaper(buffer, platform::kMaxWallpaperUnits);
    const std::u16string_view wallpaper(buffer);
    return wallpaper.starts_with(settings_.imageFolder());
}

}  // namespace quillora::assistant
