// The entry of libquillora-desktop-settings.so (settings_module.h).
#include "desktop/back_ends/settings_module.h"

#include "desktop/back_ends/gsettings_back_end.h"
#include "desktop/back_ends/plasma_back_end.h"
#include "desktop/back_ends/xfconf_back_end.h"

namespace quillora::desktop {
namespace {

std::unique_ptr<DesktopBackEnd> make(const SettingsBackEndRequest& request, std::string& whyNot) {
    switch (request.choice.kind) {
        case BackEndKind::GSettings:
            return GSettingsBackEnd::create(*request.choice.layout, whyNot);
        case BackEndKind::Xfconf:
            return XfconfBackEnd::create(request.monitors, whyNot);
        case BackEndKind::Plasma:
            return PlasmaBackEnd::create(whyNot);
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
