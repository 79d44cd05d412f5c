// AssistantTray: the assistant's face to the user. It owns the hidden
// command window's handling, the notification-area icon with its balloons,
// and the popup menu; it shows the rotation state after every settings
// reload and the notices Quillora sends, and opens Quillora.
//
// A process-wide singleton made on first use (getApp) on the main thread and
// shared with the WallpaperRotator. init, the setters and the window handler
// run on the main thread (checked); notifyError is also called from the
// rotation thread, so the icon record and the last balloon kind are guarded
// by the tray's own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/notify/notify_icon.h"
#include "platform/thread_annotations.h"
#include "platform/thread_checker.h"
#include "platform/window_messages.h"

namespace quillora::assistant {

class WallpaperRotator;

inline constexpr std::uint32_t TrayCallbackMessage = platform::kWmUser + 1;
inline constexpr std::uint32_t kTrayIconId = 1001;
inline constexpr std::uint32_t kIconGroup = 101;

// Menu command ids, as WM_COMMAND carries them.
inline constexpr std::uint32_t kQuitCommand = 1002;
inline constexpr std::uint32_t kToggleRotationCommand = 1003;
inline constexpr std::uint32_t kOpenCommand = 1005;

enum BalloonKind : int {
    NoBalloon = 0,
    ErrorBalloon = 1,
    RotationOnBalloon = 2,
    RotationOffBalloon = 3,
    NewClientBalloon = 4,
    NewContentBalloon = 5,
};

class AssistantTray {
  public:
    // The singleton, made on the first call.
    static std::shared_ptr<AssistantTray> getApp();

    virtual ~AssistantTray() = default;
    AssistantTray(const AssistantTray&) = delete;
    AssistantTray& operator=(const AssistantTray&) = delete;

    struct InitResult {
        bool ready = false;
        int exitCode = 0;  // when not ready
    };
    // Registers "TaskbarCreated" and the window class "Quillora Assistant",
    // creates the hidden window and adds the icon. A class that cannot be
    // registered ends the start-up with exit code 0; a window that cannot be
    // made ends it with the Windows error as exit code.
    InitResult init();

    void setOpenCallback(std::function<void()> callback);
    void setRotator(std::shared_ptr<WallpaperRotator> rotator);
    platform::WindowHandle window() const { return window_; }

    // Every message of the window; always answers 0.
    std::intptr_t handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    // Shows balloon kind 1 with the text for `code` (1: interval, 2:
    // activation). Any thread.
    virtual void notifyError(int code);

    // Shows a balloon of `kind` with `text`. Any thread.
    void showBalloon(BalloonKind kind, const std::string& text);
    BalloonKind lastBalloonKind() const;
    // A copy of the icon record as the shell was last given it.
    platform::NotifyIconData iconRecord() const;

  protected:
    AssistantTray() = default;

  private:
    void fillIconRecord() REQUIRES(iconMutex_);
    void removeIconAndQuit();
    void onCommand(std::uint32_t id);
    void onTrayEvent(std::uintptr_t iconId, std::intptr_t event);
    void onSettingsChanged();
    void showMenu();
    void onCopyData(std::intptr_t lParam);

    platform::ThreadChecker mainThread_;
    platform::WindowHandle window_ = 0;
    std::uint32_t taskbarMessage_ = 0;
    std::function<void()> openCallback_;
    std::shared_ptr<WallpaperRotator> rotator_;

    mutable platform::Mutex iconMutex_;
    platform::NotifyIconData icon_ GUARDED_BY(iconMutex_);
    BalloonKind lastKind_ GUARDED_BY(iconMutex_) = NoBalloon;
};

}  // namespace quillora::assistant
