#include "browser/hosting/window_setup.h"

#include "browser/hosting/player_windows.h"
#include "browser/queries/update_checks.h"
#include "runtime/input_hooks.h"
#include "runtime/threads.h"

namespace quillora {

void setUpWindow(const runtime::BrowserRef& browser, RunMode mode) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    if (mode == RunMode::Screensaver) {
        // A pair per window, as every player window of the thread gets one;
        // the newest pair sees an event first.
        runtime::SetMouseHook([](const runtime::MouseEvent& event) {
            return PlayerWindows::instance().mouseHook(event);
        });
        runtime::SetKeyboardHook([](const runtime::KeyEvent& event) {
            return PlayerWindows::instance().keyboardHook(event);
        });
        return;
    }
    setUpUpdateChecker(std::dynamic_pointer_cast<KeepAliveClient>(browser->GetHost()->GetClient()));
}

}  // namespace quillora
