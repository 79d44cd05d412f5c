// Windows and window messages between threads and processes: the stand-in
// for RegisterClassExW, CreateDialogParamW, FindWindowW, SendMessageW,
// PostMessageW, GetMessageW, DispatchMessageW, PostQuitMessage,
// RegisterWindowMessageW, ShowWindow and IsWindowVisible.
//
// A window belongs to the thread that created it: its procedure runs only
// there, from dispatchMessage (posted messages) or from inside getMessage
// (messages sent by other threads or processes). Each window is reachable
// from other processes of the same user through a Unix-socket endpoint named
// after its window class, in $XDG_RUNTIME_DIR/quillora/ (else
// /tmp/quillora-<uid>/, folder mode 0700); one live window per class name and
// user. The receiver accepts a message only from a peer of its own user and
// drops a message of the wrong shape without answering it.
//
// Across processes a message carries its wParam and lParam as plain numbers;
// WM_COPYDATA alone carries data (the bytes of its CopyDataStruct). Every
// function answers a Windows error number and never throws. Any thread may
// call any function; the window table is owned by this module.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/win32_error.h"

namespace quillora::platform {

using WindowHandle = std::uintptr_t;  // 0: no window

inline constexpr std::uint32_t kWmDestroy = 0x0002;
inline constexpr std::uint32_t kWmActivate = 0x0006;
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmCopyData = 0x004A;
inline constexpr std::uint32_t kWmContextMenu = 0x007B;
inline constexpr std::uint32_t kWmCommand = 0x0111;
inline constexpr std::uint32_t kWmSysCommand = 0x0112;
inline constexpr std::uint32_t kWmLButtonUp = 0x0202;
inline constexpr std::uint32_t kWmRButtonUp = 0x0205;
inline constexpr std::uint32_t kWmMButtonUp = 0x0208;
inline constexpr std::uint32_t kWmUser = 0x0400;

inline constexpr std::uint32_t kSwHide = 0;
inline constexpr std::uint32_t kSwShow = 5;

inline constexpr Win32Error kErrorInvalidWindowHandle{1400};
inline constexpr Win32Error kErrorClassAlreadyExists{1410};
inline constexpr Win32Error kErrorClassDoesNotExist{1411};

// The most data one WM_COPYDATA may carry between processes.
inline constexpr std::uint32_t kMaxCopyDataBytes = 64 * 1024;

// COPYDATASTRUCT: what lParam of WM_COPYDATA points to. The data is the
// sender's; it is valid only while the procedure runs.
struct CopyDataStruct {
    std::uintptr_t dwData = 0;
    std::uint32_t cbData = 0;
    const void* lpData = nullptr;
};

struct Message {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

using WindowProcedure =
    std::function<std::intptr_t(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t)>;

// Registers a class for this process; kErrorClassAlreadyExists when the
// process has one of that name.
Win32Error registerWindowClass(std::string_view className, WindowProcedure procedure);

// Creates a hidden window of a registered class, owned by the calling thread,
// and opens its endpoint. kErrorClassAlreadyExists when a live window of that
// class already exists for this user (here or in another process).
Win32Error createWindow(std::string_view className, WindowHandle& out);

// Sends WM_DESTROY to the procedure, closes the endpoint and forgets the
// window; messages still queued for it are dropped, and senders waiting on
// it get kErrorInvalidWindowHandle. Only the owning thread may destroy it.
Win32Error destroyWindow(WindowHandle window);

// The live window of that class: this process's own, else another process's
// endpoint. kErrorFileNotFound when there is none.
Win32Error findWindow(std::string_view className, WindowHandle& out);

// Runs the procedure of `window` on its thread and waits for its answer. For
// WM_COPYDATA, lParam points to a CopyDataStruct. A window that is gone, or
// whose thread ends before answering, gives kErrorInvalidWindowHandle; the
// call never waits for a window that no longer exists.
Win32Error sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam, std::intptr_t& result);

// Queues a message for a window of this process and returns at once.
// Windows of other processes and WM_COPYDATA are refused
// (kErrorInvalidWindowHandle, kErrorInvalidParameter).
Win32Error postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam);

// Waits for the next posted message of the calling thread, running the
// procedures for sent messages meanwhile. False once the thread's quit
// message comes (its exit code in `out.wParam`), true otherwise.
bool getMessage(Message& out);

// Runs the procedure of the message's window; 0 for a window that is gone.
std::intptr_t dispatchMessage(const Message& message);

// Makes the calling thread's getMessage return false with `exitCode`, once
// the messages posted before it have been taken.
void postQuitMessage(int exitCode);

// RegisterWindowMessageW: the same number for the same name (letter case
// ignored) in every process, between 0xC000 and 0xFFFF.
std::uint32_t registerWindowMessage(std::string_view name);

// ShowWindow (kSwHide, kSwShow) and IsWindowVisible for a window of this
// process. Nothing is drawn here: a window is only marked visible.
bool showWindow(WindowHandle window, std::uint32_t command);
bool isWindowVisible(WindowHandle window);

}  // namespace quillora::platform
