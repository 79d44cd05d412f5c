#include "tests/support/window_manager.h"

namespace quillora::testing {

WindowManager::WindowManager(const XServer& x) {
    process_ = std::make_unique<BackgroundProcess>(
        "/usr/bin/openbox", std::vector<std::string>{},
        std::map<std::string, std::optional<std::string>>{{"DISPLAY", x.display()},
                                                          {"HOME", home_.path()},
                                                          {"XDG_CONFIG_HOME", home_ / "config"},
                                                          {"XDG_CACHE_HOME", home_ / "cache"}},
        home_ / "openbox.err");
    running_ = process_->started() && eventually([&] {
                   return x.run("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'") == 0;
               });
}

}  // namespace quillora::testing
