/*
 * Writes a page into the player's web app folder whose script, two animation frames after loading,
 * requests an image from the local report server under the monitor id taken from its URL. The
 * server's recorded request targets then show which monitors drew. waitForBothMonitors polls those
 * targets together with a count of large viewable top-level X windows.
 */
#include "bench/player_frames.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <filesystem>

#include "common/data_folder.h"
#include "platform/x11/window_lookup.h"
#include "platform/x11/x_error_trap.h"
#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::bench {

PlayerFrames::PlayerFrames(const std::string& dataHome)
    : page_(dataHome + "/" + std::string(kDataFolderName) + "/screensaver/webapp/index.html") {
    std::filesystem::create_directories(std::filesystem::path(page_).parent_path());
    testing::writeFile(page_, "<body style='background:#135'>" + reportScript() + "</body>");
}

std::string PlayerFrames::reportScript() const {
    // The id is whatever follows "browserId=" or "id=" in hash plus query: "?id=1" splits into
    // ["?", "1"], giving /frame/1/<random>, and the random tail makes each URL distinct.
    return "<script>(function () { var id = (location.hash + location.search)"
           ".split(/browserId=|id=/)[1]; requestAnimationFrame(function () { "
           "requestAnimationFrame(function () { new Image().src = '" +
           reports_.origin() + "/frame/' + id + '/' + Math.random(); }); }); })();</script>";
}

void PlayerFrames::useDemoPlayer(const std::string& demoFolder) {
    namespace fs = std::filesystem;
    const fs::path webApp = fs::path(page_).parent_path();
    // Same-named demo files overwrite existing ones, so a demo index.html replaces the page; the
    // script then goes before the last </body>, or at the end without one.
    fs::copy(demoFolder, webApp,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::string index = testing::readFile(page_);
    const auto end = index.rfind("</body>");
    index.insert(end == std::string::npos ? index.size() : end, reportScript());
    testing::writeFile(page_, index);
}

bool PlayerFrames::reported(const std::string& id) const {
    for (const auto& target : reports_.targets()) {
        // The trailing slash keeps id "1" from matching a report for "10".
        if (target.starts_with("/frame/" + id + "/")) return true;
    }
    return false;
}

bool PlayerFrames::anyReported() const {
    for (const auto& target : reports_.targets()) {
        if (target.starts_with("/frame/")) return true;
    }
    return false;
}

bool PlayerFrames::waitForBothMonitors(std::chrono::milliseconds timeout) const {
    // Each poll opens its own X connection to count windows.
    const bool drawn = testing::eventually(
        [&] { return reported("0") && reported("1") && windowsInSight() >= 2; }, timeout);
    if (!drawn) std::fprintf(stderr, "no first frame on both monitors in time\n");
    return drawn;
}

int windowsInSight() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    int shown = 0;
    {
        // A window that vanished between listing and asking is left out.
        platform::x11::XErrorTrap trap(display);
        for (const unsigned long window : platform::x11::rootChildren(display)) {
            XWindowAttributes a{};
            // A 1024-pixel-wide kiosk window at x 0 counts; unmapped or narrower windows do not.
            if (XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable &&
                a.x >= 0 && a.width >= 1000) {
                ++shown;
            }
        }
    }
    XCloseDisplay(display);
    return shown;
}

}  // namespace quillora::bench
