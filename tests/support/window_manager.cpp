#include "tests/support/window_manager.h"

namespace quillora::testing {

WindowManager::WindowManager(const XServer& x, Kind kind) {
    std::map<std::string, std::optional<std::string>> environment{
        {"DISPLAY", x.display()},
        {"HOME", home_.path()},
        {"XDG_CONFIG_HOME", home_ / "config"},
        {"XDG_CACHE_HOME", home_ / "cache"}};
    if (kind == Kind::Xfwm4) {
        // xfwm4 reads its settings from xfconf's daemon and ends without
        // one: a bus of its own activates the daemon, and goes with it.
        bus_ = std::make_unique<BackgroundProcess>(
            "/usr/bin/dbus-daemon",
            std::vector<std::string>{"--config-file=" QUILLORA_TEST_BUS_CONFIG, "--nofork",
                                     "--print-address=1"},
            std::map<std::string, std::optional<std::string>>{}, home_ / "bus.err");
        const auto address = bus_->readLine();
        if (!address) return;
        environment.emplace("DBUS_SESSION_BUS_ADDRESS", address);
        environment.emplace("NO_AT_BRIDGE", "1");  // no accessibility bus to look for
    }
    // xfwm4 without its compositor: what it stacks and where is the same,
    // and the test's server has no use for the drawing.
    const bool xfwm4 = kind == Kind::Xfwm4;
    process_ = std::make_unique<BackgroundProcess>(
        xfwm4 ? "/usr/bin/xfwm4" : "/usr/bin/openbox",
        xfwm4 ? std::vector<std::string>{"--compositor=off"} : std::vector<std::string>{},
        environment, home_ / "window-manager.err");
    running_ = process_->started() && eventually([&] {
                   return x.run("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'") == 0;
               });
}

}  // namespace quillora::testing
