#include "desktop/wallpaper/wallpaper_duty.h"

#include "common/app_log.h"
#include "common/error_code.h"
#include "common/log_text.h"
#include "platform/working_set.h"

namespace quillora::desktop {
namespace {

std::string describe(const Wallpaper& wallpaper) {
    const Rgb& colour = wallpaper.background;
    if (wallpaper.imagePath.empty()) {
        return fmt::format("colour {} {} {}", colour.red, colour.green, colour.blue);
    }
    return fmt::format("\"{}\" {} on colour {} {} {}", logText(wallpaper.imagePath),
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
    // A failure is logged, and the desktop keeps what it showed.
    if (shown_) (void)show(*shown_, true);
}

void WallpaperDuty::addWaits(Waits& waits) {
    if (nextTurn_) waits.until(*nextTurn_);
}

void WallpaperDuty::wake() {
    DCHECK_ON_THREAD(thread_);
    if (nextTurn_ && Clock::now() >= *nextTurn_) turnSlideshow();
}

// Only what the user chose is handed on: a desktop whose user never chose
// art keeps its own wallpaper under any back end. What the old back end
// failed to show (its desktop had gone) is what the new one is asked for. A
// slideshow whose picture could not be shown yet shows one at its next turn.
void WallpaperDuty::backEndChanged() {
    DCHECK_ON_THREAD(thread_);
    if (!settings_.chosen) return;
    if (wanted_) {
        (void)show(*wanted_, true);
    } else if (settings_.shows != DesktopSettings::Shows::Slideshow) {
        (void)show(settings_.wallpaper, false);
    }
}

// A slideshow starts over with another folder or order; otherwise only what
// changed is applied: a new interval counts from the last turn, a new style
// or colour lays out the current picture again.
void WallpaperDuty::update(const DesktopSettings& now) {
    DCHECK_ON_THREAD(thread_);
    const DesktopSettings before = std::exchange(settings_, now);
    const bool first = !std::exchange(read_, true);
    if (!now.chosen) {
        leaveDesktopAlone(first, before.chosen);
        return;
    }
    if (now.shows != DesktopSettings::Shows::Slideshow) {
        if (nextTurn_) appLog(LogLevel::Info, "slideshow stopped");
        nextTurn_.reset();
        (void)show(now.wallpaper, false);
        return;
    }
    slideshow_.configure(now.slideshow);
    const bool restart = !nextTurn_ || before.slideshow.folder != now.slideshow.folder ||
                         before.slideshow.shuffle != now.slideshow.shuffle;
    if (restart) {
        appLog(LogLevel::Info, "slideshow of \"{}\" every {} ms{}", logText(now.slideshow.folder),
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
        restyled.source = shown_->source;
        (void)show(restyled, false);
    }
}

// The service starts at every login of every user, most of whom never chose
// art: painting the hive's black then would undo the desktop's own wallpaper.
// Nor is anything undone when the choice is deleted; and what was shown last
// is forgotten, so that a change of monitors does not lay it out again over
// what another program may show by then.
void WallpaperDuty::leaveDesktopAlone(bool first, bool wasChosen) {
    DCHECK_ON_THREAD(thread_);
    if (nextTurn_) appLog(LogLevel::Info, "slideshow stopped");
    nextTurn_.reset();
    shown_.reset();
    wanted_.reset();
    if (first) {
        appLog(LogLevel::Info,
               "the user hive names no wallpaper, background or slideshow; the desktop stays as "
               "it is until one is chosen");
    } else if (wasChosen) {
        appLog(LogLevel::Info,
               "the user hive no longer names a wallpaper, background or slideshow; the desktop "
               "keeps what it shows");
    }
}

// A picture that cannot be shown (unreadable, not a picture, refused by the
// desktop for its name) is skipped at once: the next comes on the service's
// next round rather than a whole interval later. Once every picture of the
// folder failed in a row, the slideshow waits its interval again.
void WallpaperDuty::turnSlideshow() {
    DCHECK_ON_THREAD(thread_);
    lastTurn_ = Clock::now();
    nextTurn_ = lastTurn_ + slideshow_.turnWait();
    const std::optional<std::string> picture = slideshow_.next();
    if (!picture) return;
    Wallpaper wallpaper = settings_.wallpaper;
    wallpaper.imagePath = *picture;
    wallpaper.source = PictureSource::FolderListing;
    appLog(LogLevel::Debug, "slideshow turn: {}", logText(*picture));
    if (show(wallpaper, false) != ErrorCode::kFileNotOpened) {
        skippedInARow_ = 0;
    } else if (++skippedInARow_ < slideshow_.pictureCount()) {
        nextTurn_ = lastTurn_;
    } else {
        skippedInARow_ = 0;
    }
}

ErrorCode WallpaperDuty::show(const Wallpaper& wallpaper, bool force) {
    DCHECK_ON_THREAD(thread_);
    if (!force && shown_ == wallpaper) return ErrorCode::kSuccess;
    appLog(LogLevel::Info, "show {}", describe(wallpaper));
    wanted_ = wallpaper;
    const ErrorCode code = backEnd_.show(wallpaper);
    // The desktop still shows what it showed before a failure; the same
    // wallpaper asked for again is tried again.
    if (code == ErrorCode::kSuccess) {
        shown_ = wallpaper;
    } else {
        appLog(LogLevel::Error, "back end \"{}\" did not show {}: {}", backEnd_.name(),
               describe(wallpaper), toNumber(code));
    }
    // The decoded picture and its canvas are gone; the service rests until
    // the next change, holding only what it uses.
    platform::trimWorkingSet();
    return code;
}

}  // namespace quillora::desktop
