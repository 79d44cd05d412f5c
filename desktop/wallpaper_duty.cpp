/*
 * Hands the back end what the desktop settings ask for. update() either shows a single wallpaper
 * or runs the slideshow, wake() turns the slideshow once the time given through addWaits() has
 * come, and screenChanged() lays the last wallpaper out again. Every path ends in show(), which
 * skips a wallpaper equal to the last one handed on unless it is forced.
 */
#include "desktop/wallpaper_duty.h"

#include "common/app_log.h"
#include "common/error_code.h"
#include "platform/working_set.h"

namespace quillora::desktop {
namespace {

// An empty image path means a plain colour, so only the colour is described.
std::string describe(const Wallpaper& wallpaper) {
    const Rgb& colour = wallpaper.background;
    if (wallpaper.imagePath.empty()) {
        return fmt::format("colour {} {} {}", colour.red, colour.green, colour.blue);
    }
    return fmt::format("\"{}\" {} on colour {} {} {}", wallpaper.imagePath,
                       styleName(wallpaper.style), colour.red, colour.green, colour.blue);
}

}  // namespace

WallpaperDuty::WallpaperDuty(DesktopBackEnd& backEnd) : backEnd_(backEnd) {}

std::vector<std::string_view> WallpaperDuty::watchedKeys() const {
    return {kDesktopSettingKeys.begin(), kDesktopSettingKeys.end()};
}

void WallpaperDuty::hiveChanged() {
    DCHECK_ON_THREAD(thread_);
    update(readDesktopSettings());
}

void WallpaperDuty::screenChanged() {
    DCHECK_ON_THREAD(thread_);
    if (shown_) show(*shown_, true);
}

void WallpaperDuty::addWaits(Waits& waits) {
    if (nextTurn_) waits.until(*nextTurn_);
}

void WallpaperDuty::wake() {
    DCHECK_ON_THREAD(thread_);
    if (nextTurn_ && Clock::now() >= *nextTurn_) turnSlideshow();
}

// A slideshow starts over with another folder or order; otherwise only what
// changed is applied: a new interval counts from the last turn, a new style
// or colour lays out the current picture again.
void WallpaperDuty::update(const DesktopSettings& now) {
    DCHECK_ON_THREAD(thread_);
    const DesktopSettings before = std::exchange(settings_, now);
    if (now.shows != DesktopSettings::Shows::Slideshow) {
        if (nextTurn_) appLog(LogLevel::Info, "slideshow stopped");
        // Clearing the turn time also makes a later switch back to a slideshow start it over,
        // since restart holds without nextTurn_.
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
        // The turn is counted from the last turn, not from now: with a shorter interval it can
        // already lie in the past, and then the next wake() turns at once.
        nextTurn_ = lastTurn_ + slideshow_.turnWait();
    }
    // Only the style and colour come from the new settings while the picture stays; show() drops
    // the request when the result equals what was handed on.
    if (shown_ && !shown_->imagePath.empty()) {
        Wallpaper restyled = now.wallpaper;
        restyled.imagePath = shown_->imagePath;
        show(restyled, false);
    }
}

void WallpaperDuty::turnSlideshow() {
    DCHECK_ON_THREAD(thread_);
    lastTurn_ = Clock::now();
    // The next turn is scheduled before asking for a picture, so a turn that finds none still
    // waits one interval and then tries again.
    nextTurn_ = lastTurn_ + slideshow_.turnWait();
    const std::optional<std::string> picture = slideshow_.next();
    if (!picture) return;
    Wallpaper wallpaper = settings_.wallpaper;
    wallpaper.imagePath = *picture;
    appLog(LogLevel::Debug, "slideshow turn: {}", *picture);
    show(wallpaper, false);
}

void WallpaperDuty::show(const Wallpaper& wallpaper, bool force) {
    DCHECK_ON_THREAD(thread_);
    // shown_ is set before the back end answers, so a wallpaper it refused is not sent again until
    // something differs or force is given.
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
