/*
 * Lists the monitors of the default screen from the XRandR monitor list, with one primary monitor
 * the size of the root window as the fallback. listMonitors runs randrMonitors under an
 * XErrorTrap. randrMonitors first asks hasMonitorList whether the server has XRandR 1.5 or later.
 * Any trapped error throws away the whole list, and an empty result from any cause is replaced by
 * the fallback named "screen".
 */
#include "platform/x11/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/x11/root_window.h"
#include "platform/x11/x_error_trap.h"

namespace quillora::platform::x11 {
namespace {

bool hasMonitorList(Display* display) {
    // Asked of the core protocol first: libXrandr keeps (and never frees) a
    // record of a display whose server lacks the extension.
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    if (!XQueryExtension(display, "RANDR", &opcode, &eventBase, &errorBase)) return false;
    int major = 0;
    int minor = 0;
    // Monitor lists need version 1.5, so 1.4 fails and 2.0 passes; a failed XRRQueryVersion also
    // counts as no list.
    return XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
}

std::vector<Monitor> randrMonitors(Display* display) {
    std::vector<Monitor> monitors;
    if (!hasMonitorList(display)) return monitors;
    int count = 0;
    // True asks for active monitors only. If the call fails, count stays 0 and the loop does not
    // run.
    XRRMonitorInfo* infos = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& info = infos[i];
        char* name = XGetAtomName(display, info.name);
        // An atom the server gives no name for becomes an empty name, so no null pointer reaches
        // std::string.
        monitors.push_back({name != nullptr ? name : "", info.x, info.y, info.width, info.height,
                            info.primary != 0});
        if (name != nullptr) XFree(name);
    }
    if (infos != nullptr) XRRFreeMonitors(infos);
    return monitors;
}

}  // namespace

std::vector<Monitor> listMonitors(Display* display) {
    std::vector<Monitor> monitors;
    {
        XErrorTrap trap(display);
        monitors = randrMonitors(display);
        // Monitors read before a failed request cannot be relied on, so all are dropped and the
        // fallback below is used.
        if (!trap.ok()) monitors.clear();
    }
    if (monitors.empty()) {
        // rootSize gives 0 by 0 when the server did not answer, so the fallback monitor can have
        // zero size.
        const RootSize size = rootSize(display);
        monitors.push_back({"screen", 0, 0, size.width, size.height, true});
    }
    return monitors;
}

}  // namespace quillora::platform::x11
