#include "desktop/back_ends/lxde_back_end.h"

#include <utility>

namespace quillora::desktop {

std::unique_ptr<FileManagerBackEnd> makeLxdeBackEnd(std::string colourFolder, std::string& whyNot) {
    // pcmanfm's "crop" fills each screen; "screen" spreads one picture
    // over all of them.
    FileManagerDesktop lxde{
        "lxde", "pcmanfm", {}, {"center", "tile", "stretch", "fit", "crop", "screen"}};
    return FileManagerBackEnd::create(std::move(lxde), std::move(colourFolder), whyNot);
}

}  // namespace quillora::desktop
