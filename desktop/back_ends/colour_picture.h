// A picture of one colour, for the desktops whose setters take a picture
// but no colour: showing the colour alone is showing this picture
// stretched. The files stay, one per colour, since the desktop reads its
// picture again at each start.
//
// Pure file work; any thread. The folder is the caller's.
#pragma once

#include <string>

#include "common/error_code.h"
#include "desktop/model/wallpaper.h"

namespace quillora::desktop {

// Writes (or keeps, when it is there) "<folder>/colour-rrggbb.bmp", an 8 x 8
// picture of `colour`, and sets `path` to it; `folder` is made, private to
// the user, when missing. kSuccess, or kFailure after one log line.
[[nodiscard]] ErrorCode colourPicture(Rgb colour, const std::string& folder, std::string& path);

}  // namespace quillora::desktop
