/*
 * Draws the wallpaper onto the X root window itself. Each call lists the monitors, decodes the
 * picture at the smallest size its style needs, composes one canvas the size of the root window,
 * and sets it as the root pixmap. It then looks for another program's desktop window that covers
 * the whole root window or a whole monitor, since that window would hide the result, and reports
 * failure when one is found.
 */
#include "desktop/back_ends/x11_back_end.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/app_log.h"
#include "common/log_text.h"
#include "desktop/image/canvas.h"
#include "desktop/image/picture_decoder.h"
#include "desktop/image/wallpaper_layout.h"
#include "desktop/x11/root_pixmap.h"
#include "platform/x11/monitors.h"
#include "platform/x11/root_window.h"
#include "platform/x11/window_lookup.h"

namespace quillora::desktop {
namespace {

// The smallest size the picture needs to be decoded at: it is drawn
// unscaled when centred or tiled, across every monitor when spanned, and
// at most the largest monitor's size otherwise.
DecodeOptions decodeOptionsFor(const Wallpaper& wallpaper, const std::vector<Monitor>& monitors) {
    DecodeOptions options;
    options.background = wallpaper.background;
    switch (wallpaper.style) {
        case WallpaperStyle::Center:
        case WallpaperStyle::Tile:
            // Centred and tiled pictures are drawn at their own size, so the minimums are left as
            // DecodeOptions sets them.
            break;
        case WallpaperStyle::Span: {
            // One picture spans the box around all monitors: 1920x1080 at x 0 beside 1280x1024 at
            // x 1920, both at y 0, gives 3200x1080.
            const Rect box = boundingBox(monitors);
            options.minWidth = box.width;
            options.minHeight = box.height;
            break;
        }
        case WallpaperStyle::Stretch:
        case WallpaperStyle::Fit:
        case WallpaperStyle::Fill:
            // The largest width and the largest height may come from different monitors: 1920x1080
            // and 1280x1440 give 1920x1440.
            for (const Monitor& monitor : monitors) {
                options.minWidth = std::max(options.minWidth, monitor.width);
                options.minHeight = std::max(options.minHeight, monitor.height);
            }
            break;
    }
    return options;
}

// Edges that meet count as covered, so a window exactly the size of the area covers it.
bool covers(const platform::x11::ShownWindow& window, const Rect& area) {
    return window.x <= area.x && window.y <= area.y &&
           window.x + window.width >= area.x + area.width &&
           window.y + window.height >= area.y + area.height;
}

// A desktop window of another program (a file manager's, drawing its own
// wallpaper) over the whole root window or a whole monitor: what we put on
// the root window does not show there. Null without one.
std::optional<platform::x11::ShownWindow> hidingDesktopWindow(
    Display* display, const platform::x11::RootSize& root, const std::vector<Monitor>& monitors) {
    for (platform::x11::ShownWindow& window :
         platform::x11::shownWindowsOfType(display, "_NET_WM_WINDOW_TYPE_DESKTOP")) {
        bool hides = covers(window, Rect{0, 0, root.width, root.height});
        // One fully covered monitor is enough, so a desktop window over one screen of two still
        // hides the wallpaper there.
        for (const Monitor& monitor : monitors) {
            hides =
                hides || covers(window, Rect{monitor.x, monitor.y, monitor.width, monitor.height});
        }
        if (hides) return std::move(window);
    }
    return std::nullopt;
}

}  // namespace

X11BackEnd::X11BackEnd(Display* display) : display_(display) {}

ErrorCode X11BackEnd::show(const Wallpaper& wallpaper) {
    DCHECK_ON_THREAD(threadChecker_);
    const std::vector<Monitor> monitors = platform::x11::listMonitors(display_);
    const platform::x11::RootSize root = platform::x11::rootSize(display_);
    DecodedPicture picture;
    // Without a picture, the decoded image stays empty and the canvas shows the background colour
    // alone.
    if (!wallpaper.imagePath.empty()) {
        picture = decodePicture(wallpaper.imagePath, wallpaper.source,
                                decodeOptionsFor(wallpaper, monitors));
        if (picture.error != ErrorCode::kSuccess) {
            appLog(LogLevel::Warning, "The wallpaper \"{}\" was not shown: {}",
                   logText(wallpaper.imagePath), logText(picture.reason));
            return picture.error;
        }
    }
    const Image canvas = composeCanvas(root.width, root.height, monitors, picture.image,
                                       wallpaper.style, wallpaper.background);
    const ErrorCode shown = setRootPixmap(display_, canvas);
    if (shown == ErrorCode::kSuccess) {
        // Checked only after the pixmap is set, so the root window holds the wallpaper even when
        // the call reports failure.
        const auto hiding = hidingDesktopWindow(display_, root, monitors);
        if (!hiding) return shown;
        appLog(LogLevel::Warning,
               "The wallpaper is on the root window but hidden by the desktop window {:#x} of "
               "\"{}\", which draws its own: QUILLORA_DESKTOP can name that desktop's back end",
               hiding->window, logText(hiding->instanceName));
        return ErrorCode::kFailure;
    }
    appLog(LogLevel::Warning, "The root window did not take the wallpaper (error {})",
           toNumber(shown));
    return ErrorCode::kFailure;
}

}  // namespace quillora::desktop
