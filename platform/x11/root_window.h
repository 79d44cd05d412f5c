// What the server says of the root window and the drawables it names: its
// size, the size of any window or pixmap (whether it still exists), the
// pixmap a root window property such as _XROOTPMAP_ID names, and what the
// window manager announces there (whether one runs, which hints it
// supports). Read from the server at each call.
//
// Called on the thread that uses `display`; it stays the caller's.
#pragma once

#include <optional>

typedef struct _XDisplay Display;

namespace quillora::platform::x11 {

struct RootSize {
    int width = 0;
    int height = 0;
};

// The size of `drawable` (a window or pixmap id); nullopt when it does not
// exist or the server did not answer. X errors are trapped.
std::optional<RootSize> drawableSize(Display* display, unsigned long drawable);

// The root window's current size; zero when the server did not answer.
RootSize rootSize(Display* display);

// The pixmap that the root window's property `name` names; 0 when it names
// none (no such property, or not one PIXMAP).
unsigned long rootPixmapProperty(Display* display, const char* name);

// True when a window manager runs on the display, one that says so as the
// EWMH conventions ask (_NET_SUPPORTING_WM_CHECK on the root window naming
// a window that names itself, so the stale property of one that ended does
// not count).
bool windowManagerRuns(Display* display);

// True when the root window's _NET_SUPPORTED lists the atom `hint`
// ("_NET_WM_FULLSCREEN_MONITORS"): the window manager acts on it.
bool supports(Display* display, const char* hint);

}  // namespace quillora::platform::x11
