// The pointer and the screen as a program without windows of its own sees
// them: the stand-in for GetCursorPos and GetSystemMetrics(SM_C?SCREEN).
//
// Each call opens its own connection to $DISPLAY and closes it again; no
// state; any thread. Without a display there is no cursor and no screen.
#pragma once

#include <optional>

namespace quillora::platform {

struct ScreenPosition {
    int x = 0;
    int y = 0;
};

// Where the pointer is, in screen coordinates.
std::optional<ScreenPosition> cursorPosition();

// The size of the whole screen (every monitor), as x = width, y = height.
std::optional<ScreenPosition> screenSize();

}  // namespace quillora::platform
