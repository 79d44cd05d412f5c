/*
 * Logs the requested picture and style, then reports success without touching the desktop, so each
 * request counts as shown.
 */
#include "desktop/back_ends/logging_back_end.h"

#include "common/app_log.h"
#include "desktop/model/wallpaper.h"

namespace quillora::desktop {

ErrorCode LoggingBackEnd::show(const Wallpaper& wallpaper) {
    appLog(LogLevel::Info, "back end none: nothing applied for \"{}\" ({})", wallpaper.imagePath,
           styleName(wallpaper.style));
    return ErrorCode::kSuccess;
}

}  // namespace quillora::desktop
