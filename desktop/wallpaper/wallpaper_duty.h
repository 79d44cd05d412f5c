// The wallpaper: what the user hive says the desktop shows
// (desktop_settings.h), handed to the desktop's back end whenever it changes,
// the monitors change, or the slideshow turns. Until the hive names a
// choice, nothing is handed on: the desktop keeps its own wallpaper, and
// once the choice is deleted it keeps what it shows.
//
// Made and called on the service's thread; it borrows the back end, which
// must outlive it.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "common/error_code.h"
#include "desktop/back_ends/desktop_back_end.h"
#include "desktop/service/duty.h"
#include "desktop/wallpaper/desktop_settings.h"
#include "desktop/wallpaper/slideshow.h"
#include "platform/thread_checker.h"

namespace quillora::desktop {

class WallpaperDuty : public Duty {
  public:
    explicit WallpaperDuty(DesktopBackEnd& backEnd);

    // Duty methods:
    std::vector<std::string_view> watchedKeys() const override;
    void hiveChanged() override;
    void screenChanged() override;
    void addWaits(Waits& waits) override;
    void wake() override;

    // Another back end took over, or the desktop's own came back: what shows
    // is shown through it once, if the hive names a choice.
    void backEndChanged();

  private:
    using Clock = std::chrono::steady_clock;

    void update(const DesktopSettings& now);
    // The hive names no choice (`first`: at the first read; `wasChosen`:
    // it did until now).
    void leaveDesktopAlone(bool first, bool wasChosen);
    void turnSlideshow();
    // Hands `wallpaper` to the back end unless it already shows (`force`:
    // lay it out again all the same); the back end's answer, kSuccess when
    // it already showed.
    ErrorCode show(const Wallpaper& wallpaper, bool force);

    DesktopBackEnd& backEnd_;
    DesktopSettings settings_;
    bool read_ = false;  // the hive was read once
    Slideshow slideshow_;
    std::optional<Clock::time_point> nextTurn_;  // while a slideshow shows
    Clock::time_point lastTurn_;
    std::optional<Wallpaper> shown_;   // what the back end took last
    std::optional<Wallpaper> wanted_;  // what it was asked for last, taken or not
    std::size_t skippedInARow_ = 0;    // slideshow pictures that could not be shown
    platform::ThreadChecker thread_;
};

}  // namespace quillora::desktop
