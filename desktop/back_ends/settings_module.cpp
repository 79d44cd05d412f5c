// The entry of libquillora-desktop-settings.so (settings_module.h).
#include "desktop/back_ends/settings_module.h"

#include "common/data_folder.h"
#include "desktop/back_ends/gsettings_back_end.h"
#include "desktop/back_ends/lxde_back_end.h"
#include "desktop/back_ends/lxqt_back_end.h"
#include "desktop/back_ends/plasma_back_end.h"
#include "desktop/back_ends/xfconf_back_end.h"

namespace quillora::desktop {
namespace {

// Where the pictures of colours shown alone are kept: the data folder,
// since the desktop reads its picture again at each start. Empty without
// one, which leaves only the colour unshown.
std::string colourFolder() {
    std::string localAppData;
    if (localAppDataPath(localAppData) != ErrorCode::kSuccess) return {};
    return dataFolderUnder(localAppData) + "/Desktop colours";
}

std::unique_ptr<DesktopBackEnd> make(const SettingsBackEndRequest& request, std::string& whyNot) {
    switch (request.choice.kind) {
        case BackEndKind::GSettings:
            return GSettingsBackEnd::create(*request.choice.layout, whyNot);
        case BackEndKind::Xfconf:
            return XfconfBackEnd::create(request.monitors, whyNot);
        case BackEndKind::Plasma:
            return PlasmaBackEnd::create(whyNot);
        case BackEndKind::Lxqt:
            return makeLxqtBackEnd(colourFolder(), whyNot);
        case BackEndKind::Lxde:
            return makeLxdeBackEnd(colourFolder(), whyNot);
        case BackEndKind::X11:
        case BackEndKind::None:
            break;
    }
    whyNot = "not a desktop settings back end";
    return nullptr;
}

}  // namespace
}  // namespace quillora::desktop

extern "C" __attribute__((visibility("default"))) quillora::desktop::DesktopBackEnd*
quilloraMakeSettingsBackEnd(const quillora::desktop::SettingsBackEndRequest& request,
                            std::string& whyNot) {
    return quillora::desktop::make(request, whyNot).release();
}
