/*
 * Runs the assistant's hidden window, its notification-area icon and its popup menu. init
 * registers a window class whose handler forwards every message to handleMessage, creates the
 * window and adds the icon. After that, menu picks, icon clicks, settings reloads and WM_COPYDATA
 * commands all arrive there and go to the rotator, the open callback or the command handler. Other
 * threads reach the icon record through showBalloon and notifyError, so every change of it and
 * every shell call that sends it runs under the icon lock.
 */
#include "assistant/assistant_tray.h"

#include <algorithm>
#include <array>
#include <utility>

#include "assistant/command_handler.h"
#include "assistant/wallpaper_rotator.h"
#include "common/processes.h"
#include "common/text.h"
#include "platform/cursor.h"
#include "platform/notify/popup_menu.h"
#include "resources/assistant_strings.h"

namespace quillora::assistant {
namespace {

namespace p = platform;
using namespace assistant_text;

constexpr std::uint32_t kScMinimize = 0xF020;
constexpr std::uint32_t kScClose = 0xF060;
constexpr std::uint32_t kBalloonTimeoutMs = 15000;

// Balloon labels exist only for these six intervals, in seconds; any other interval shows no
// balloon after a reload.
constexpr std::array<std::pair<std::uint32_t, int>, 6> kIntervalLabels{{
    {60, kOneMinute},
    {600, kTenMinutes},
    {1800, kThirtyMinutes},
    {3600, kOneHour},
    {21600, kSixHours},
    {86400, kOneDay},
}};

// Copies as much of `text` as fits with its terminator.
template <std::size_t N>
void copyField(char16_t (&field)[N], const std::string& text) {
    const std::u16string wide = utf8ToWide(text);
    // Truncates to N - 1 units so the terminator always fits; for N = 64, a 100-unit text keeps
    // its first 63.
    const std::size_t length = std::min(wide.size(), N - 1);
    std::copy_n(wide.begin(), length, field);
    field[length] = u'\0';
}

}  // namespace

std::shared_ptr<AssistantTray> AssistantTray::getApp() {
    // A function-local static is built once even with racing callers and lives until the process
    // ends; the constructor is protected, so plain new is used instead of make_shared.
    static const std::shared_ptr<AssistantTray> app(new AssistantTray());
    return app;
}

AssistantTray::InitResult AssistantTray::init() {
    DCHECK_ON_THREAD(mainThread_);
    // Registered first because the handler compares incoming messages against this id; the shell
    // broadcasts it when the taskbar is recreated.
    taskbarMessage_ = p::registerWindowMessage("TaskbarCreated");
    const auto procedure = [this](p::WindowHandle, std::uint32_t message, std::uintptr_t wParam,
                                  std::intptr_t lParam) {
        return handleMessage(message, wParam, lParam);
    };
    if (p::registerWindowClass(kAssistantWindowClass, procedure) != p::kErrorSuccess) {
        return {false, 0};
    }
    if (const p::Win32Error error = p::createWindow(kAssistantWindowClass, window_);
        error != p::kErrorSuccess) {
        return {false, static_cast<int>(p::toNumber(error))};
    }
    // Locked because showBalloon reads and changes the same record from other threads.
    platform::MutexLock lock(iconMutex_);
    fillIconRecord();
    (void)p::shellNotifyIcon(p::kNimAdd, icon_);
    return {true, 0};
}

void AssistantTray::fillIconRecord() {
    icon_ = {};
    icon_.cbSize = p::kNotifyIconDataSize;
    icon_.hWnd = window_;
    icon_.uID = kTrayIconId;
    icon_.uFlags = p::kNifMessage | p::kNifIcon | p::kNifTip | p::kNifInfo;
    icon_.uCallbackMessage = TrayCallbackMessage;
    icon_.hIcon = kIconGroup;
    copyField(icon_.szTip, assistantString(kAssistantName));
    copyField(icon_.szInfoTitle, assistantString(kAssistantName));
    icon_.uTimeoutOrVersion = kBalloonTimeoutMs;
    icon_.dwInfoFlags = p::kNiifInfo | p::kNiifNoSound;
}

void AssistantTray::setOpenCallback(std::function<void()> callback) {
    DCHECK_ON_THREAD(mainThread_);
    openCallback_ = std::move(callback);
}

void AssistantTray::setRotator(std::shared_ptr<WallpaperRotator> rotator) {
    DCHECK_ON_THREAD(mainThread_);
    rotator_ = std::move(rotator);
}

void AssistantTray::showBalloon(BalloonKind kind, const std::string& text) {
    // The kind and the text change under one lock, so a balloon click reads the kind of the last
    // balloon sent.
    platform::MutexLock lock(iconMutex_);
    lastKind_ = kind;
    copyField(icon_.szInfo, text);
    (void)p::shellNotifyIcon(p::kNimModify, icon_);
}

BalloonKind AssistantTray::lastBalloonKind() const {
    platform::MutexLock lock(iconMutex_);
    return lastKind_;
}

platform::NotifyIconData AssistantTray::iconRecord() const {
    platform::MutexLock lock(iconMutex_);
    return icon_;
}

void AssistantTray::notifyError(int code) {
    const int id = code == 1 ? kIntervalWriteFailed : code == 2 ? kActivationWriteFailed : 0;
    if (id != 0) showBalloon(ErrorBalloon, assistantString(id));
}

std::intptr_t AssistantTray::handleMessage(std::uint32_t message, std::uintptr_t wParam,
                                           std::intptr_t lParam) {
    DCHECK_ON_THREAD(mainThread_);
    // The taskbar message id is known only at run time, so it is tested before the switch rather
    // than written as a case.
    if (message == taskbarMessage_) {
        if (!p::isWindowVisible(window_)) p::showWindow(window_, p::kSwHide);
        return 0;
    }
    switch (message) {
        case p::kWmActivate: {
            // Each activation re-adds the icon and sets its version; both results are ignored.
            platform::MutexLock lock(iconMutex_);
            (void)p::shellNotifyIcon(p::kNimAdd, icon_);
            (void)p::shellNotifyIcon(p::kNimSetVersion, icon_);
            break;
        }
        case p::kWmClose:
            p::showWindow(window_, p::kSwHide);
            break;
        case p::kWmSysCommand:
            // The system uses the low four bits of a system command itself, so they are masked
            // before comparing.
            if ((wParam & ~std::uintptr_t{0xF}) == kScMinimize ||
                (wParam & ~std::uintptr_t{0xF}) == kScClose) {
                p::showWindow(window_, p::kSwHide);
            }
            break;
        case p::kWmDestroy:
            // Once the icon is gone, the quit message ends runMessageLoop, and the wParam 0 it
            // returns becomes the process exit code.
            removeIconAndQuit();
            break;
        case p::kWmCommand:
            onCommand(static_cast<std::uint32_t>(wParam & 0xFFFF));
            break;
        case TrayCallbackMessage:
            onTrayEvent(wParam, lParam);
            break;
        case SettingsChangedMessage:
            onSettingsChanged();
            break;
        case p::kWmCopyData:
            onCopyData(lParam);
            break;
        default:
            break;
    }
    return 0;
}

void AssistantTray::removeIconAndQuit() {
    {
        platform::MutexLock lock(iconMutex_);
        // Cleared flags leave only the window and the id, which identify the icon to delete.
        icon_.uFlags = 0;
        (void)p::shellNotifyIcon(p::kNimDelete, icon_);
    }
    p::postQuitMessage(0);
}

void AssistantTray::onCommand(std::uint32_t id) {
    if (id == kQuitCommand) {
        removeIconAndQuit();
    } else if (id == kToggleRotationCommand && rotator_) {
        rotator_->toggleActivation();
    } else if (id == kOpenCommand && openCallback_) {
        openCallback_();
    }
}

void AssistantTray::onTrayEvent(std::uintptr_t iconId, std::intptr_t event) {
    // Only the new-client and new-content balloons open Quillora on a click; a click on an error
    // or rotation balloon does nothing.
    if (iconId == kTrayIconId && event == p::kNinBalloonUserClick) {
        const BalloonKind kind = lastBalloonKind();
        if (openCallback_ && (kind == NewClientBalloon || kind == NewContentBalloon)) {
            openCallback_();
        }
        return;
    }
    if (event == p::kWmContextMenu || event == p::kWmLButtonUp || event == p::kWmRButtonUp) {
        showMenu();
    }
}

void AssistantTray::showMenu() {
    p::PopupMenu menu;
    menu.append(kOpenCommand, assistantString(kOpenMainProgram));
    // The start/stop item is offered only before Windows 8.
    if (!isWindows8OrLater()) {
        menu.append(kToggleRotationCommand, assistantString(kStartStopRotation));
    }
    menu.append(kQuitCommand, assistantString(kQuit));
    const p::ScreenPosition cursor = p::cursorPosition().value_or(p::ScreenPosition{});
    (void)p::trackPopupMenu(menu, p::kTpmBottomAlign, cursor.x, cursor.y, window_);
}

void AssistantTray::onSettingsChanged() {
    if (!rotator_) return;
    if (!rotator_->isActive()) {
        showBalloon(RotationOffBalloon, assistantString(kRotationDeactivated));
        return;
    }
    // Example: a stored 30 seconds loads as 60,000 ms, reads back here as 60 and shows the
    // one-minute label; 90 seconds finds no row and shows nothing.
    const std::uint32_t seconds = rotator_->intervalSeconds();
    const auto label = std::find_if(kIntervalLabels.begin(), kIntervalLabels.end(),
                                    [&](const auto& row) { return row.first == seconds; });
    if (label == kIntervalLabels.end()) return;
    showBalloon(RotationOnBalloon, assistantString(kRotateEvery) + assistantString(label->second));
}

// A record of the wrong size, or none, is ignored; the sender still gets 0.
void AssistantTray::onCopyData(std::intptr_t lParam) {
    const auto* data = reinterpret_cast<const p::CopyDataStruct*>(lParam);
    // The size must match the command record exactly, so a shorter or padded record is dropped.
    if (data == nullptr || data->lpData == nullptr || data->cbData != kAssistantCommandBytes) {
        return;
    }
    const auto command = decodeAssistantCommand(
        std::span(static_cast<const std::byte*>(data->lpData), data->cbData));
    if (command && rotator_) handleAssistantCommand(*command, *rotator_, *this);
}

}  // namespace quillora::assistant
