// LXQt's wallpaper: pcmanfm-qt draws its desktop (profile "lxqt") and sets
// its wallpaper with `pcmanfm-qt --profile=lxqt --set-wallpaper=FILE
// --wallpaper-mode=MODE`, which the running desktop takes at once.
//
// Made on the service's main thread (file_manager_back_end.h).
#pragma once

#include <memory>
#include <string>

#include "desktop/back_ends/file_manager_back_end.h"

namespace quillora::desktop {

// `colourFolder` keeps the pictures of the colours shown alone. Null with
// the reason in `whyNot` when pcmanfm-qt is not installed.
std::unique_ptr<FileManagerBackEnd> makeLxqtBackEnd(std::string colourFolder, std::string& whyNot);

}  // namespace quillora::desktop
