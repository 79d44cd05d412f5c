/*
 * Opens the player windows and ends the player on input. open resets the browser index and creates
 * one fullscreen, borderless window per monitor through screen_, saving the cursor as the
 * reference point after each window; then it hides the cursor. The hooks measure later input
 * against that point and close all browsers through the client saved by open. Before open, client_
 * is empty, so endPlayer closes nothing but still reports the event as consumed.
 */
#include "browser/hosting/player_windows.h"

#include <cstdlib>

#include "browser/hosting/url_builder.h"
#include "common/app_log.h"
#include "runtime/browser.h"
#include "runtime/threads.h"

namespace quillora {

PlayerWindows::Screen PlayerWindows::runtimeScreen() {
    return {runtime::Monitors, runtime::CursorPosition, [] { runtime::HideCursor(); },
            [](const runtime::WindowInfo& info, std::shared_ptr<BrowserClient> client,
               const std::string& url) {
                return runtime::BrowserHost::CreateBrowser(info, std::move(client), url, {});
            }};
}

PlayerWindows& PlayerWindows::instance() {
    static PlayerWindows windows;
    return windows;
}

void PlayerWindows::open(std::shared_ptr<BrowserClient> client) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    client_ = std::move(client);
    // The reset makes a repeated open start again at index 0.
    nextBrowserIndex_ = 0;
    for (const runtime::MonitorInfo& monitor : screen_.monitors()) createPlayerWindow(monitor.rect);
    screen_.hideCursor();
}

void PlayerWindows::createPlayerWindow(const runtime::ScreenRect& monitor) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    runtime::WindowInfo info;
    info.x = monitor.left;
    info.y = monitor.top;
    info.width = monitor.width();
    info.height = monitor.height();
    info.fullscreen = true;
    info.borderless = true;
    appLog(LogLevel::Info, "Create windows for browser index {}", nextBrowserIndex_);
    // Post-increment, so the first monitor gets index 0, the next 1.
    const int index = nextBrowserIndex_++;
    screen_.createBrowser(info, client_, buildStartUrl(index, client_->options()));
    // The reference point is replaced after each window only when the cursor can be read, so it
    // ends at the position read last. When the cursor cannot be read, the earlier point stays.
    if (const auto cursor = screen_.cursor()) referencePoint_ = *cursor;
}

// Any key event ends the player, whatever its kind.
bool PlayerWindows::keyboardHook(const runtime::KeyEvent&) { return endPlayer(); }

bool PlayerWindows::mouseHook(const runtime::MouseEvent& event) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    switch (event.type) {
        case runtime::MouseEvent::ButtonDown:
            // Left, middle, right; the side buttons do not count.
            return event.button >= 1 && event.button <= 3 ? endPlayer() : false;
        case runtime::MouseEvent::Move: {
            // The cursor where it is now, not the event's copy; measured from
            // a point that never moves, so small steps add up.
            const auto cursor = screen_.cursor();
            if (!cursor) return false;
            // Each axis is checked on its own. From (100,100), a cursor at (104,104) does not end
            // the player, while (105,100) or (100,95) does.
            if (std::abs(cursor->x - referencePoint_.x) >= kCursorDriftLimit ||
                std::abs(cursor->y - referencePoint_.y) >= kCursorDriftLimit) {
                return endPlayer();
            }
            return false;
        }
        default:
            return false;
    }
}

bool PlayerWindows::endPlayer() {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // Closing is forced.
    if (client_) client_->closeAllBrowsers(true);
    // True even without a client, so the event never reaches the page.
    return true;
}

}  // namespace quillora
