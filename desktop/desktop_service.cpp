#include "desktop/desktop_service.h"

#include <algorithm>

#include "common/app_log.h"
#include "common/error_code.h"
#include "common/text.h"
#include "platform/win32_error.h"
#include "platform/working_set.h"

namespace quillora::desktop {
namespace {

using namespace std::chrono_literals;

// How soon a key that could not be watched is tried again.
constexpr std::chrono::milliseconds kRewatchDelay = 2s;

std::string describe(const Wallpaper& wallpaper) {
    const Rgb& colour = wallpaper.background;
    if (wallpaper.imagePath.empty()) {
        return fmt::format("colour {} {} {}", colour.red, colour.green, colour.blue);
    }
    return fmt::format("\"{}\" {} on colour {} {} {}", wallpaper.imagePath,
                       styleName(wallpaper.style), colour.red, colour.green, colour.blue);
}

// The keys were made at start; one that cannot be opened now means a hive
// that does not parse (or was removed), whose "no values" must not blank
// the desktop.
bool hiveReadable() {
    platform::RegistryKey key;
    return platform::regOpenKey(platform::RegistryHive::CurrentUser,
                                utf8ToWide(kDesktopSettingKeys[0]), platform::kKeyQueryValue,
                                key) == platform::kErrorSuccess;
}

}  // namespace

DesktopService::DesktopService(DesktopBackEnd& backEnd, XConnection& connection)
    : backEnd_(backEnd), connection_(connection) {
    for (std::string_view path : kDesktopSettingKeys) {
        Watch watch;
        watch.path = std::string(path);
        watch.changed =
            std::make_unique<platform::WaitableEvent>(platform::WaitableEvent::ResetMode::Manual);
        watches_.push_back(std::move(watch));
    }
}

DesktopService::~DesktopService() = default;

bool DesktopService::armWatches() {
    DCHECK_ON_THREAD(thread_);
    bool all = true;
    for (Watch& watch : watches_) {
        if (watch.armed) continue;
        // Made when missing, so that a first write to it is seen.
        platform::Win32Error error = platform::kErrorSuccess;
        if (!watch.key.isOpen()) {
            error = platform::regCreateKey(platform::RegistryHive::CurrentUser,
                                           utf8ToWide(watch.path), platform::kKeyRead, watch.key);
        }
        if (error == platform::kErrorSuccess) {
            error = platform::regNotifyChangeKeyValue(watch.key, *watch.changed);
        }
        watch.armed = error == platform::kErrorSuccess;
        if (!watch.armed) {
            // A key deleted meanwhile is made again at the next try.
            if (error == platform::kErrorKeyDeleted) platform::regCloseKey(watch.key);
            if (!watch.reported) {
                appLog(LogLevel::Error, "cannot watch \"HKCU\\{}\" (error {}); trying again",
                       watch.path, platform::toNumber(error));
            }
        } else if (watch.reported) {
            appLog(LogLevel::Info, "watching \"HKCU\\{}\" again", watch.path);
        }
        watch.reported = !watch.armed;
        all = all && watch.armed;
    }
    return all;
}

void DesktopService::run() {
    DCHECK_ON_THREAD(thread_);
    appLog(LogLevel::Info, "showing the user hive's desktop on {} through back end \"{}\"",
           connection_.name(), backEnd_.name());
    bool watching = armWatches();
    // Nothing was shown yet, so whatever the hive says is shown once: the
    // desktop may show something else.
    reread();
    for (;;) {
        switch (connection_.takeEvents()) {
            case XConnection::Events::Gone:
                appLog(LogLevel::Info, "display {} is gone; ending", connection_.name());
                return;
            case XConnection::Events::ScreenChanged:
                appLog(LogLevel::Info, "the monitors changed");
                if (shown_) show(*shown_, true);
                break;
            case XConnection::Events::Nothing:
                break;
        }
        std::vector<platform::WaitableEvent*> events;
        std::vector<Watch*> armed;
        for (Watch& watch : watches_) {
            if (!watch.armed) continue;
            events.push_back(watch.changed.get());
            armed.push_back(&watch);
        }
        std::optional<std::chrono::milliseconds> timeout = waitTimeout();
        if (!watching) timeout = std::min(timeout.value_or(kRewatchDelay), kRewatchDelay);
        const platform::WaitResult result =
            platform::waitForAnyOrInput(events, connection_.descriptor(), timeout);
        switch (result.outcome) {
            case platform::WaitResult::Outcome::Failed:
                appLog(LogLevel::Error, "waiting for changes failed (error {}); watching again",
                       platform::toNumber(result.error));
                for (Watch& watch : watches_) watch.armed = false;
                watching = false;
                break;
            case platform::WaitResult::Outcome::Signalled:
                if (result.index < armed.size()) {
                    armed[result.index]->armed = false;
                    watching = armWatches();
                    reread();
                }
                break;  // else: the X server spoke; taken at the top
            case platform::WaitResult::Outcome::TimedOut:
                if (!watching) {
                    watching = armWatches();
                    if (watching) reread();  // changes made meanwhile went unseen
                }
                if (nextTurn_ && Clock::now() >= *nextTurn_) turnSlideshow();
                break;
        }
    }
}

std::optional<std::chrono::milliseconds> DesktopService::waitTimeout() const {
    if (!nextTurn_) return std::nullopt;
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(*nextTurn_ - Clock::now()), 0ms);
}

void DesktopService::reread() {
    DCHECK_ON_THREAD(thread_);
    if (!hiveReadable()) {
        if (!hiveReported_) {
            appLog(LogLevel::Error,
                   "the user hive cannot be read; the desktop stays as it is until it can");
        }
        hiveReported_ = true;
        return;
    }
    if (hiveReported_) appLog(LogLevel::Info, "the user hive can be read again");
    hiveReported_ = false;
    update(readDesktopSettings());
}

// A slideshow starts over with another folder or order; otherwise only what
// changed is applied: a new interval counts from the last turn, a new style
// or colour lays out the current picture again.
void DesktopService::update(const DesktopSettings& now) {
    DCHECK_ON_THREAD(thread_);
    const DesktopSettings before = std::exchange(settings_, now);
    if (now.shows != DesktopSettings::Shows::Slideshow) {
        if (nextTurn_) appLog(LogLevel::Info, "slideshow stopped");
        nextTurn_.reset();
        show(now.wallpaper, false);
        return;
    }
    slideshow_.configure(now.slideshow);
    const bool restart = !nextTurn_ || before.slideshow.folder != now.slideshow.folder ||
                         before.slideshow.shuffle != now.slideshow.shuffle;
    if (restart) {
        appLog(LogLevel::Info, "slideshow of \"{}\" every {} ms{}", now.slideshow.folder,
               now.slideshow.intervalMs, now.slideshow.shuffle ? ", shuffled" : "");
        turnSlideshow();
        return;
    }
    if (before.slideshow.intervalMs != now.slideshow.intervalMs) {
        nextTurn_ = lastTurn_ + slideshow_.turnWait();
    }
    if (shown_ && !shown_->imagePath.empty()) {
        Wallpaper restyled = now.wallpaper;
        restyled.imagePath = shown_->imagePath;
        show(restyled, false);
    }
}

void DesktopService::turnSlideshow() {
    DCHECK_ON_THREAD(thread_);
    lastTurn_ = Clock::now();
    nextTurn_ = lastTurn_ + slideshow_.turnWait();
    const std::optional<std::string> picture = slideshow_.next();
    if (!picture) return;
    Wallpaper wallpaper = settings_.wallpaper;
    wallpaper.imagePath = *picture;
    appLog(LogLevel::Debug, "slideshow turn: {}", *picture);
    show(wallpaper, false);
}

void DesktopService::show(const Wallpaper& wallpaper, bool force) {
    DCHECK_ON_THREAD(thread_);
    if (!force && shown_ == wallpaper) return;
    shown_ = wallpaper;
    appLog(LogLevel::Info, "show {}", describe(wallpaper));
    if (const ErrorCode code = backEnd_.show(wallpaper); code != ErrorCode::kSuccess) {
        appLog(LogLevel::Error, "back end \"{}\" did not show {}: {}", backEnd_.name(),
               describe(wallpaper), toNumber(code));
    }
    // The decoded picture and its canvas are gone; the service rests until
    // the next change, holding only what it uses.
    platform::trimWorkingSet();
}

}  // namespace quillora::desktop
