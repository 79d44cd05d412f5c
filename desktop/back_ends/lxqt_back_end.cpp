#include "desktop/back_ends/lxqt_back_end.h"

#include <utility>

namespace quillora::desktop {

std::unique_ptr<FileManagerBackEnd> makeLxqtBackEnd(std::string colourFolder, std::string& whyNot) {
    // pcmanfm-qt has no span: with one wallpaper for all screens, "zoom"
    // fills each of them as Fill does.
    FileManagerDesktop lxqt{"lxqt",
                            "pcmanfm-qt",
                            {"--profile=lxqt"},
                            {"center", "tile", "stretch", "fit", "zoom", "zoom"}};
    return FileManagerBackEnd::create(std::move(lxqt), std::move(colourFolder), whyNot);
}

}  // namespace quillora::desktop
