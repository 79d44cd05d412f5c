#include "desktop/back_ends/picture_file.h"

#include <glib.h>

#include "common/app_log.h"
#include "common/log_text.h"
#include "desktop/image/picture_file.h"

namespace quillora::desktop {

ErrorCode checkPicture(const Wallpaper& wallpaper, PictureName name) {
    const std::string& path = wallpaper.imagePath;
    if (path.empty()) return ErrorCode::kSuccess;
    // A text value that is not UTF-8 is refused by the desktop (xfconf) or
    // by GLib itself (a critical from GVariant), which would leave the
    // values written before it applied and the picture not.
    if (name == PictureName::Text &&
        g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr) == FALSE) {
        appLog(LogLevel::Warning,
               "The wallpaper \"{}\" was not shown: this desktop takes only UTF-8 file names",
               logText(path));
        return ErrorCode::kFileNotOpened;
    }
    const PictureFile file = PictureFile::open(path, wallpaper.source);
    if (file.error() != ErrorCode::kSuccess) {
        appLog(LogLevel::Warning,
               "Cannot read the wallpaper \"{}\" ({}): the desktop keeps its picture",
               logText(path), logText(file.reason()));
        return ErrorCode::kFileNotOpened;
    }
    return ErrorCode::kSuccess;
}

std::string fileUri(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) return {};
    std::string result(uri);
    g_free(uri);
    return result;
}

}  // namespace quillora::desktop
