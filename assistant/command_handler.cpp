/*
 * Turns one decoded command into rotator calls, a balloon or a registry write, then returns.
 */
#include "assistant/command_handler.h"

#include "assistant/assistant_tray.h"
#include "assistant/wallpaper_rotator.h"
#include "common/registry.h"
#include "resources/assistant_strings.h"

namespace quillora::assistant {

void handleAssistantCommand(const AssistantCommand& command, WallpaperRotator& rotator,
                            AssistantTray& tray) {
    switch (command.command) {
        case StartRotation:
            // If rotation is already running, the command is dropped, interval included.
            if (rotator.isActive()) return;
            // A value of 0 keeps the current interval.
            if (command.value != 0) rotator.setInterval(command.value);
            rotator.toggleActivation();
            return;
        case StopRotation:
            // Toggling only when active keeps a repeated stop from switching rotation back on.
            if (rotator.isActive()) rotator.toggleActivation();
            return;
        case SetRotationInterval:
            // Zero means no change here too.
            if (command.value != 0) rotator.setInterval(command.value);
            return;
        case NotifyNewContent:
            tray.showBalloon(NewContentBalloon, assistantString(assistant_text::kNewContent));
            return;
        case NotifyNewClient:
            tray.showBalloon(NewClientBalloon, assistantString(assistant_text::kNewClient));
            return;
        case ApplyFillStyle:
            // Shows at the next wallpaper change; a failed write has no one to tell.
            (void)writeRegistryString(RegistryHive::CurrentUser, "Control Panel\\Desktop",
                                      "WallpaperStyle", "10");
            return;
        default:
            return;
    }
}

}  // namespace quillora::assistant
