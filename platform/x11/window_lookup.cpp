/*
 * Finds client windows by walking the window tree one level below the root, and one more level
 * inside each top-level window. The results are then filtered by properties read from the server:
 * _NET_WM_PID, the WM_CLASS instance, WM_NAME, size and _NET_WM_WINDOW_TYPE. Every lookup sends
 * its requests under an XErrorTrap: its own, or the one inside clientWindows or property32Items. A
 * window that vanishes midway therefore makes its requests fail quietly. Each private helper reads
 * a failed Xlib answer as "no match", so such a window simply drops out. clientWindows is the list
 * that the others filter, and they keep its order.
 */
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
    // XQueryTree fails for a window that is gone. The list it returns is freed whenever one came
    // back, even when count is 0.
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
    // Asking for zero items still reports the property's type, and None means the property does
    // not exist. Only presence matters here, so no data is fetched.
    const bool found = XGetWindowProperty(display, window, name, 0, 0, False, AnyPropertyType,
                                          &type, &format, &count, &remaining, &data) == Success &&
                       type != None;
    if (data != nullptr) XFree(data);
    return found;
}

std::string instanceOf(Display* display, Window window) {
    XClassHint hint{};
    // A window without WM_CLASS, or one that is gone, gets an empty instance.
    if (!XGetClassHint(display, window, &hint)) return {};
    std::string name = hint.res_name != nullptr ? hint.res_name : "";
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return name;
}

bool ofInstance(Display* display, Window window, const std::string& instanceName) {
    // This is a substring test, so "view" matches the instance "preview", and an empty
    // instanceName matches every window.
    return instanceOf(display, window).find(instanceName) != std::string::npos;
}

bool titled(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    // The title must equal the whole WM_NAME. A window without a name never matches.
    const bool found = XFetchName(display, window, &name) && name != nullptr && title == name;
    if (name != nullptr) XFree(name);
    return found;
}

bool sized(Display* display, Window window, int width, int height) {
    XWindowAttributes attributes;
    // The sizes must match exactly; XWindowAttributes gives the inner size, without the border.
    return XGetWindowAttributes(display, window, &attributes) && attributes.width == width &&
           attributes.height == height;
}

bool ofType(Display* display, Window window, Atom type) {
    // A window lists a handful of types at most.
    constexpr long kMostTypes = 16;
    for (unsigned long listed :
         property32Items(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM, kMostTypes)) {
        // Each atom is read back as an unsigned long and compared directly with the interned Atom.
        if (listed == type) return true;
    }
    return false;
}

// Where `window` is on the root window, while it is viewable.
std::optional<ShownWindow> shown(Display* display, Window window) {
    XWindowAttributes attributes;
    // A window that is unmapped, or inside an unmapped parent, is not IsViewable and is skipped.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = None;
    // Translating the window's origin to the root gives its position on the screen, however many
    // frames it sits in.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        return std::nullopt;
    }
    // The instance name is left empty here; shownWindowsOfType fills it in.
    return ShownWindow{window, x, y, attributes.width, attributes.height, {}};
}

}  // namespace

std::vector<unsigned long> rootChildren(Display* display) {
    XErrorTrap trap(display);
    // The trap covers an XQueryTree on a root that cannot be read.
    return childrenOf(display, DefaultRootWindow(display));
}

std::vector<unsigned long> clientWindows(Display* display) {
    XErrorTrap trap(display);
    std::vector<unsigned long> clients;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    for (Window top : childrenOf(display, DefaultRootWindow(display))) {
        // Every top-level window is kept, whether it is a frame or not. Only its children are
        // filtered by WM_STATE, so a frame is followed by the client inside it.
        clients.push_back(top);
        for (Window inner : childrenOf(display, top)) {
            // Window managers set WM_STATE on the clients they manage, which tells a client apart
            // from the frame's other child windows.
            if (hasProperty(display, inner, wmState)) clients.push_back(inner);
        }
    }
    return clients;
}

std::optional<int> windowProcess(Display* display, unsigned long window) {
    const auto pid = property32(display, window, "_NET_WM_PID", XA_CARDINAL);
    if (!pid) return std::nullopt;
    // The CARDINAL read as unsigned long is narrowed to int.
    return static_cast<int>(*pid);
}

std::vector<unsigned long> windowsOfProcess(Display* display, int processId) {
    std::vector<unsigned long> windows;
    for (unsigned long window : clientWindows(display)) {
        // This compares an optional<int> with an int, so a window that names no process never
        // matches.
        if (windowProcess(display, window) == processId) windows.push_back(window);
    }
    return windows;
}

unsigned long findWindow(Display* display, const WindowIdentity& which) {
    XErrorTrap trap(display);
    for (unsigned long window : clientWindows(display)) {
        // The instance filters first. Then a matching title, or failing that a matching size,
        // picks one window among those of that instance.
        if (!ofInstance(display, window, which.instanceName)) continue;
        if (titled(display, window, which.title) ||
            sized(display, window, which.width, which.height)) {
            // The first match in clientWindows order wins. A frame whose WM_CLASS and size also
            // match would come before its client.
            return window;
        }
    }
    // None is 0, the value the header promises when nothing matches.
    return None;
}

std::vector<ShownWindow> shownWindowsOfType(Display* display, const char* type) {
    XErrorTrap trap(display);
    // The atom is interned once, before the loop, and not once per window.
    const Atom wanted = XInternAtom(display, type, False);
    std::vector<ShownWindow> windows;
    for (unsigned long window : clientWindows(display)) {
        if (!ofType(display, window, wanted)) continue;
        if (std::optional<ShownWindow> found = shown(display, window)) {
            // The instance is read only for windows that passed both filters.
            found->instanceName = instanceOf(display, window);
            windows.push_back(std::move(*found));
        }
    }
    return windows;
}

}  // namespace quillora::platform::x11
