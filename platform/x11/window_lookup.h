// Finding other clients' top-level windows by who they are rather than
// where they are: the root window's children, the client windows inside a
// window manager's frames, the process a window says it belongs to
// (_NET_WM_PID), and a window by its WM_CLASS instance and title. Windows
// come and go while they are looked at: X errors about one that vanished
// are trapped, and the window is left out.
//
// Called on the thread that uses `display`; it stays the caller's.
#pragma once

#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace quillora::platform::x11 {

// The root window's children, bottom of the stacking order first (as the
// server lists them).
std::vector<unsigned long> rootChildren(Display* display);

// The top-level windows of clients: every child of the root (without a
// window manager those are the clients' own; a parked or unmapped window may
// carry no WM_STATE), and with one, the windows inside its frames that carry
// WM_STATE. In the order of rootChildren, each frame followed by its client.
std::vector<unsigned long> clientWindows(Display* display);

// The process that `window` says owns it (_NET_WM_PID); nullopt when it
// names none or is gone.
std::optional<int> windowProcess(Display* display, unsigned long window);

// The client windows whose owner process is `processId`, in the order of
// clientWindows.
std::vector<unsigned long> windowsOfProcess(Display* display, int processId);

// Which window of a program is wanted: one whose WM_CLASS instance name
// contains `instanceName`, told from the others of that class by its title,
// or by its size before it has a title.
struct WindowIdentity {
    std::string instanceName;
    std::string title;
    int width = 0;
    int height = 0;
};

// The first client window that matches `which`; 0 while there is none.
unsigned long findWindow(Display* display, const WindowIdentity& which);

// A client window that the server shows (viewable), where it is on the
// root window and whose it is (its WM_CLASS instance name).
struct ShownWindow {
    unsigned long window = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string instanceName;
};

// The viewable client windows whose _NET_WM_WINDOW_TYPE lists `type`
// ("_NET_WM_WINDOW_TYPE_DESKTOP"), in the order of clientWindows.
std::vector<ShownWindow> shownWindowsOfType(Display* display, const char* type);

}  // namespace quillora::platform::x11
