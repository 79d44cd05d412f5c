#include "platform/x11/window_lookup.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/window_property.h"
#include "platform/x11/x_error_trap.h"

namespace quillora::platform::x11 {
namespace {

std::vector<unsigned long> childrenOf(Display* display, Window parent) {
    std::vector<unsigned long> list;
    Window root = 0;
    Window up = 0;
    Window* found = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &found, &count) && found != nullptr) {
        list.assign(found, found + count);
    }
    if (found != nullptr) XFree(found);
    return list;
}

bool hasProperty(Display* display, Window window, Atom name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, window, name, 0, 0, False, AnyPropertyType,
                                          &type, &format, &count, &remaining, &data) == Success &&
                       type != None;
    if (data != nullptr) XFree(data);
    return found;
}

bool ofInstance(Display* display, Window window, const std::string& instanceName) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool found = hint.res_name != nullptr &&
                       std::string(hint.res_name).find(instanceName) != std::string::npos;
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return found;
}

bool titled(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    const bool found = XFetchName(display, window, &name) && name != nullptr && title == name;
    if (name != nullptr) XFree(name);
    return found;
}

bool sized(Display* display, Window window, int width, int height) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.width == width &&
           attributes.height == height;
}

}  // namespace

std::vector<unsigned long> rootChildren(Display* display) {
    XErrorTrap trap(display);
    return childrenOf(display, DefaultRootWindow(display));
}

std::vector<unsigned long> clientWindows(Display* display) {
    XErrorTrap trap(display);
    std::vector<unsigned long> clients;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    for (Window top : childrenOf(display, DefaultRootWindow(display))) {
        clients.push_back(top);
        for (Window inner : childrenOf(display, top)) {
            if (hasProperty(display, inner, wmState)) clients.push_back(inner);
        }
    }
    return clients;
}

std::optional<int> windowProcess(Display* display, unsigned long window) {
    const auto pid = property32(display, window, "_NET_WM_PID", XA_CARDINAL);
    if (!pid) return std::nullopt;
    return static_cast<int>(*pid);
}

std::vector<unsigned long> windowsOfProcess(Display* display, int processId) {
    std::vector<unsigned long> windows;
    for (unsigned long window : clientWindows(display)) {
        if (windowProcess(display, window) == processId) windows.push_back(window);
    }
    return windows;
}

unsigned long findWindow(Display* display, const WindowIdentity& which) {
    XErrorTrap trap(display);
    for (unsigned long window : clientWindows(display)) {
        if (!ofInstance(display, window, which.instanceName)) continue;
        if (titled(display, window, which.title) ||
            sized(display, window, which.width, which.height)) {
            return window;
        }
    }
    return None;
}

}  // namespace quillora::platform::x11
