// The wallpaper-rotation operation of the settings back end: the desktop
// slideshow on Windows 8 and later, the assistant before.
#include "browser/settings/platform_system_settings.h"

#include "browser/core/assistant_control.h"
#include "browser/settings/deskslide_module.h"
#include "common/assistant_command.h"
#include "common/processes.h"

namespace quillora {

ErrorCode PlatformSystemSettings::setRotationFrequency(std::int32_t seconds) {
    DCHECK_ON_THREAD(workerThread_);
    if (isWindows8OrLater()) return slideshowSetRotationFrequency(seconds);
    return sendAssistantCommand(SetRotationInterval, seconds);
}

}  // namespace quillora
