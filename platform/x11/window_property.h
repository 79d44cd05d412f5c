// Reading one window property of 32-bit items (a window, a pixmap, a
// number), as the EWMH conventions and the root window's pictures store
// them.
//
// Called on the thread that uses `display`; it stays the caller's.
#pragma once

#include <optional>
#include <vector>

typedef struct _XDisplay Display;

namespace quillora::platform::x11 {

// The items of `window`'s property `name` when it holds items of 32 bits of
// `type` (XA_ATOM, XA_WINDOW...), at most `most` of them; none without one,
// or when the window no longer exists (X errors are trapped).
std::vector<unsigned long> property32Items(Display* display, unsigned long window, const char* name,
                                           unsigned long type, long most);

// The first item of `window`'s property `name` when it holds items of 32
// bits of `type` (XA_WINDOW, XA_PIXMAP, XA_CARDINAL); nullopt without one,
// or when the window no longer exists (X errors are trapped).
std::optional<unsigned long> property32(Display* display, unsigned long window, const char* name,
                                        unsigned long type);

}  // namespace quillora::platform::x11
