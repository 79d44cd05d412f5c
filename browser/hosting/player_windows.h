// The player: one borderless window per monitor, each covering its monitor
// and showing the local start page with its own browser index; the cursor
// hidden; and the two hook procedures that close every window at the first
// key, the first left, middle or right click, or once the cursor has
// drifted 5 pixels or more in x or y from where it was when the last window
// was asked for.
//
// One process-wide instance (instance()), filled once by open and never
// emptied; tests make their own with a screen of their own. Everything runs
// on the UI thread: open from OnContextInitialized, the hooks from the
// runtime's input handling.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/hosting/browser_client.h"
#include "runtime/input_hooks.h"
#include "runtime/screen.h"
#include "runtime/settings.h"

namespace quillora {

// The drift, in pixels along one axis, that counts as a real movement.
inline constexpr int kCursorDriftLimit = 5;

class PlayerWindows {
  public:
    // What the player reads of the display and how it opens windows; the
    // runtime's by default.
    struct Screen {
        std::function<std::vector<runtime::MonitorInfo>()> monitors;
        std::function<std::optional<runtime::ScreenPoint>()> cursor;
        std::function<void()> hideCursor;
        std::function<bool(const runtime::WindowInfo&, std::shared_ptr<BrowserClient>,
                           const std::string& url)>
            createBrowser;
    };
    static Screen runtimeScreen();
    static PlayerWindows& instance();

    explicit PlayerWindows(Screen screen = runtimeScreen()) : screen_(std::move(screen)) {}

    // One window per monitor, in the order the display reports them, with
    // browser indexes 0, 1, ...; then the cursor is hidden.
    void open(std::shared_ptr<BrowserClient> client);

    // The hook procedures: true when the event ended the player and must not
    // reach the page.
    bool keyboardHook(const runtime::KeyEvent& event);
    bool mouseHook(const runtime::MouseEvent& event);

    runtime::ScreenPoint referencePoint() const { return referencePoint_; }

  private:
    void createPlayerWindow(const runtime::ScreenRect& monitor);
    bool endPlayer();

    Screen screen_;
    runtime::ScreenPoint referencePoint_;
    std::shared_ptr<BrowserClient> client_;
    int nextBrowserIndex_ = 0;
};

}  // namespace quillora
