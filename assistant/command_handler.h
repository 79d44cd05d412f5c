// What each AssistantCommand does: rotation commands reach the rotator (and
// through the registry, the watcher), notices become balloons, the fill
// style is written for the next wallpaper change. Unknown codes do nothing.
//
// Called by AssistantTray on the main thread for every well-formed
// WM_COPYDATA; it owns nothing.
#pragma once

#include "common/assistant_command.h"

namespace quillora::assistant {

class AssistantTray;
class WallpaperRotator;

void handleAssistantCommand(const AssistantCommand& command, WallpaperRotator& rotator,
                            AssistantTray& tray);

}  // namespace quillora::assistant
