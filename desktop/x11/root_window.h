// What the server says of the root window and the drawables it names: its
// size, the size of any window or pixmap (whether it still exists), and the
// pixmap a root window property such as _XROOTPMAP_ID names. Read from the
// server at each call.
//
// Called on the thread that uses `display`; it stays the caller's.
#pragma once

#include <optional>

typedef struct _XDisplay Display;

namespace quillora::desktop {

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

}  // namespace quillora::desktop
