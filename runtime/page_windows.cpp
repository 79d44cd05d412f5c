#include "runtime/page_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/x11/window_lookup.h"
#include "platform/x11/x_error_trap.h"
#include "runtime/chromium/chromium_command_line.h"
#include "runtime/screen.h"

namespace quillora::runtime {
namespace {

bool ofLauncherClass(Display* display, unsigned long window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool found = hint.res_name != nullptr &&
                       std::string(hint.res_name).find(kLauncherWindowClass) != std::string::npos;
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return found;
}

// Chromium's windows of that class, each where it is now: a child of the
// root or inside a window manager's frame, with or without WM_STATE (the
// launcher loses it while it is withdrawn, and must still be seen).
std::vector<unsigned long> pageClassWindows(Display* display, int chromiumPid) {
    std::vector<unsigned long> found;
    const auto consider = [&](Window window) {
        if (platform::x11::windowProcess(display, window) == chromiumPid &&
            ofLauncherClass(display, window)) {
            found.push_back(window);
        }
    };
    for (unsigned long top : platform::x11::rootChildren(display)) {
        consider(top);
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, top, &root, &parent, &children, &count)) continue;
        for (unsigned i = 0; i < count; ++i) consider(children[i]);
        if (children != nullptr) XFree(children);
    }
    return found;
}

}  // namespace

void PageWindows::expect(int browserId) { waiting_.push_back(browserId); }

bool PageWindows::take(int browserId, int chromiumPid) {
    Display* display = UiDisplay();
    if (display == nullptr || chromiumPid <= 0) return false;
    if (windows_.count(browserId) != 0) return true;
    platform::x11::XErrorTrap trap(display);
    std::vector<unsigned long> fresh;
    for (unsigned long window : pageClassWindows(display, chromiumPid)) {
        if (window != launcher_ && taken_.count(window) == 0) fresh.push_back(window);
    }
    std::sort(fresh.begin(), fresh.end());
    auto next = fresh.begin();
    // The launcher's window came first of all, and the first page's window
    // only after the launcher had answered.
    if (launcher_ == 0 && next != fresh.end()) launcher_ = *next++;
    for (; next != fresh.end() && !waiting_.empty(); ++next) {
        windows_[waiting_.front()] = *next;
        taken_.insert(*next);
        waiting_.pop_front();
    }
    return windows_.count(browserId) != 0;
}

unsigned long PageWindows::windowOf(int browserId) const {
    auto found = windows_.find(browserId);
    return found == windows_.end() ? 0 : found->second;
}

void PageWindows::forget(int browserId) {
    closed_.insert(browserId);
    std::erase(waiting_, browserId);
    auto found = windows_.find(browserId);
    if (found == windows_.end()) return;
    taken_.erase(found->second);
    windows_.erase(found);
}

}  // namespace quillora::runtime
