// What the screen shows, read back from the X server: the mean colour of a
// small square of the root window, where the player's windows draw. Reading
// the framebuffer rather than asking the pages checks what the user sees:
// the page, the playlist's image, its scaling and the window's place.
//
// Used on the test's main thread only; each call opens and closes its own
// connection to the display.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace quillora::testing {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

std::ostream& operator<<(std::ostream& out, const Rgb& colour);

// Every channel within `tolerance` of the other's: room for JPEG and
// scaling, none for another colour.
bool closeTo(const Rgb& a, const Rgb& b, int tolerance = 40);

// The mean colour of the `side` x `side` pixels centred on (x, y) of the
// root window of `display` (":N"); nullopt when the display or the pixels
// cannot be read.
std::optional<Rgb> screenColourAround(const std::string& display, int x, int y, int side = 32);

// Whether the root window of `display` names a wallpaper pixmap in
// _XROOTPMAP_ID, where compositors and terminals look for the wallpaper.
bool rootPixmapPublished(const std::string& display);

}  // namespace quillora::testing
