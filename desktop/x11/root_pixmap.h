// Puts a picture on the X root window the way wallpaper setters do, so that
// it stays after we leave and compositors and terminals find it: a pixmap
// made on a connection of its own whose resources the server keeps when it
// closes (RetainPermanent), set as the root's background and published in
// _XROOTPMAP_ID and ESETROOT_PMAP_ID. The pixmap it replaces is freed when
// both properties named it (the setter that made it retained it the same
// way, so ending that connection's resources frees exactly it) and that
// setter is gone: its process ended, or it was ours. A live client that
// publishes its pixmap that way (a desktop component) is never ended: the
// server knows its process (X-Resource extension), which still runs. A
// pixmap whose setter's process the server does not know is left.
//
// Called on the thread that uses `display`; the function opens and closes
// its own connection to the same server and keeps nothing between calls
// but the root window's _QUILLORA_ROOTPMAP_ID, which names what it
// published.
#pragma once

#include "common/error_code.h"
#include "desktop/image/image.h"

typedef struct _XDisplay Display;

namespace quillora::desktop {

// Shows `canvas`, which must have the root window's size, on the root
// window of `display`'s default screen. kSuccess once the server has it;
// kNotSupported when the screen is not 24-bit TrueColor (the canvas's
// 0x00RRGGBB words); kBadArguments when the sizes differ; kFailure when the
// server cannot be reached or refuses a request, which leaves the previous
// wallpaper in place.
[[nodiscard]] ErrorCode setRootPixmap(Display* display, const Image& canvas);

}  // namespace quillora::desktop
