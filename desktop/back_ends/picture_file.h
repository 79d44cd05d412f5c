// The picture file as the desktops that read it themselves need it: checked
// before the desktop is told (a desktop shown a file it cannot read goes
// blank, where ours must stay as it was), and as a file URI where the
// desktop stores a URI.
//
// Pure functions; any thread.
#pragma once

#include <string>

#include "common/error_code.h"
#include "desktop/model/wallpaper.h"

namespace quillora::desktop {

// How a desktop takes the picture's name.
enum class PictureName {
    Uri,   // a file URI (fileUri()): any bytes a file name can hold
    Text,  // the path itself in a text value, which must be UTF-8
};

// Whether a desktop taking the name as `name` can be handed `wallpaper`'s
// picture: the file opens without blocking as a regular file (a listed name
// not through a link; desktop/image/picture_file.h) and, for Text, its path
// is UTF-8. kSuccess, or kFileNotOpened after one log line naming the file
// and why, before anything was written to the desktop. A wallpaper without
// a picture passes.
[[nodiscard]] ErrorCode checkPicture(const Wallpaper& wallpaper, PictureName name);

// The file URI of a full path, made by GLib: every byte that is not plain
// in a URI (a space, '#', '%', a quote, a line break, a non-ASCII letter, a
// byte that is not UTF-8) is percent-escaped, so the desktop turns it back
// into exactly the same path. "file:///home/a/My%20Art.jpg" for
// "/home/a/My Art.jpg"; empty when `path` is not a full path.
std::string fileUri(const std::string& path);

}  // namespace quillora::desktop
