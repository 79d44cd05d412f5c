// The back end the wallpaper goes through, chosen again while the session
// runs. A session starts its programs in no promised order: a service that
// starts before its desktop's own service (Plasma's shell, xfconf) finds it
// missing and shows through the X11 back end, which that desktop then
// covers with its own picture. So the desktop service's name is followed on
// the session bus (NameOwnerChanged, no polling); once it appears, the
// desktop's back end is made, takes over, and `switched` is called so that
// the wallpaper is shown through it once.
//
// When the desktop's service goes away, its back end is kept: either the
// session is ending, or the service is being restarted (a crashed or
// replaced shell), and it comes back with its own settings still holding
// what we gave it, and is shown the wallpaper again. Falling back to the
// X11 back end instead would paint a root window that the returning
// desktop hides again. Shows while it is away fail, and are logged.
//
// Made, called and destroyed on the service's thread; the wallpaper duty
// borrows it as its back end, so it outlives that duty. The bus's callback
// only notes what it saw; the switch runs afterwards in wake(), never from
// within the bus's processing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/back_ends/desktop_back_end.h"
#include "desktop/bus/bus_connection.h"
#include "desktop/bus/name_owner_watch.h"
#include "desktop/service/duty.h"
#include "platform/thread_checker.h"

namespace quillora::desktop {

class BackEndDuty final : public Duty, public DesktopBackEnd {
  public:
    // The desktop back end the session asked for, and how to reach it.
    struct DesktopService {
        std::string busName;  // the name its service owns, "org.kde.plasmashell"
        std::string what;     // its name in log lines, "KDE Plasma"
        // Makes its back end, or null with the reason in `whyNot`.
        std::function<std::unique_ptr<DesktopBackEnd>(std::string& whyNot)> make;
    };

    // `current` (never null) shows until the desktop's service appears;
    // `onDesktop` says it already is the desktop's back end. Without
    // `desktop` (X11, GSettings, none) nothing is followed.
    BackEndDuty(std::unique_ptr<DesktopBackEnd> current, bool onDesktop,
                std::optional<DesktopService> desktop);
    BackEndDuty(const BackEndDuty&) = delete;
    BackEndDuty& operator=(const BackEndDuty&) = delete;

    // What to call once another back end took over, or the desktop's came
    // back: the wallpaper duty shows what it shows again.
    void onSwitched(std::function<void()> switched);

    // DesktopBackEnd methods:
    std::string_view name() const override;
    [[nodiscard]] ErrorCode show(const Wallpaper& wallpaper) override;

    // Duty methods:
    std::vector<std::string_view> watchedKeys() const override { return {}; }
    void hiveChanged() override {}
    void addWaits(Waits& waits) override;
    void wake() override;

  private:
    void follow();
    void ownerChanged(bool owned);
    void takeArrival();

    std::unique_ptr<DesktopBackEnd> current_;
    bool onDesktop_;
    std::optional<DesktopService> desktop_;
    std::function<void()> switched_;
    BusConnection bus_;
    std::unique_ptr<NameOwnerWatch> watch_;
    bool arrived_ = false;  // the service appeared; taken at the next wake
    platform::ThreadChecker thread_;
};

}  // namespace quillora::desktop
