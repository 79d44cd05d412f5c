#include "runtime/input_hooks.h"

#include "common/app_log.h"
#include "runtime/runtime_state.h"
#include "runtime/screen.h"
#include "runtime/threads.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <map>

namespace quillora::runtime {
namespace {

using nlohmann::json;

// Two presses of a button this close in time and place are a double click.
constexpr std::chrono::milliseconds kDoubleClickTime(500);
constexpr int kDoubleClickDistance = 4;
// Another client holding the keyboard or the pointer is asked again this
// often, for as long as a hook is installed.
constexpr std::int64_t kGrabRetryMs = 100;

struct Hook {
    KeyboardHook keyboard;
    MouseHook mouse;
};

class HookSet {
  public:
    HookHandle add(Hook hook);
    bool remove(HookHandle handle);

  private:
    void grab();
    void takeGrabs();
    void ungrab();
    bool watchRawInput(Display* display);
    void onReadable();
    void onRawEvent(XGenericEventCookie& cookie);
    void onKey(const XKeyEvent& event);
    void onButton(const XButtonEvent& event, bool down);
    void onMotion(const XMotionEvent& event);
    bool runKeyboard(const KeyEvent& event);
    bool runMouse(const MouseEvent& event);
    BrowserRef browserAt(int x, int y) const;
    void forwardMouse(const MouseEvent& event, unsigned state);

    std::map<HookHandle, Hook> hooks_;
    HookHandle next_ = 1;
    bool watching_ = false;  // input is read while any hook is installed
    bool keyboardGrabbed_ = false;
    bool pointerGrabbed_ = false;
    int rawInputOpcode_ = -1;  // the XInput extension's, once raw input is watched
    ScreenPoint pointer_;
    int lastButton_ = 0;
    ScreenPoint lastPress_;
    std::chrono::steady_clock::time_point lastPressTime_;
};

HookSet& hookSet() {
    static HookSet hooks;
    return hooks;
}

HookHandle HookSet::add(Hook hook) {
    DCHECK_CURRENTLY_ON(TID_UI);
    if (UiDisplay() == nullptr) return 0;
    const HookHandle handle = next_++;
    hooks_[handle] = std::move(hook);
    grab();
    return handle;
}

bool HookSet::remove(HookHandle handle) {
    DCHECK_CURRENTLY_ON(TID_UI);
    if (hooks_.erase(handle) == 0) return false;
    if (hooks_.empty()) ungrab();
    return true;
}

// A grab can fail: another client (a menu, a screen locker, the window
// manager) may hold the keyboard or the pointer. Input is then still seen
// as raw input on the root window, which reaches every client that asks
// for it whoever holds a grab, and the grabs are asked for again until
// they are ours.
void HookSet::grab() {
    Display* display = UiDisplay();
    auto state = runtimeState();
    if (watching_ || state == nullptr) return;
    if (!watchRawInput(display)) appLog(LogLevel::Warning, "No raw input from the X server");
    if (auto position = CursorPosition()) pointer_ = *position;
    // Any Xlib call on this connection (the screen's queries, placing
    // windows) may read our input into Xlib's queue, where the socket no
    // longer shows it: the loop must look there too.
    state->threads->loop(TID_UI).watch(
        ConnectionNumber(display), [this] { onReadable(); },
        [display] { return XEventsQueued(display, QueuedAlready) > 0; });
    watching_ = true;
    takeGrabs();
}

void HookSet::takeGrabs() {
    if (!watching_ || (keyboardGrabbed_ && pointerGrabbed_)) return;
    Display* display = UiDisplay();
    const Window root = DefaultRootWindow(display);
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    if (!pointerGrabbed_) {
        pointerGrabbed_ = XGrabPointer(display, root, False, mask, GrabModeAsync, GrabModeAsync,
                                       None, None, CurrentTime) == GrabSuccess;
    }
    if (!keyboardGrabbed_) {
        keyboardGrabbed_ = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync,
                                         CurrentTime) == GrabSuccess;
    }
    if (keyboardGrabbed_ && pointerGrabbed_) return;
    // A pointer moved without a device (warped by a program) leaves no raw
    // input: without our grab, each retry also looks where it is.
    if (!pointerGrabbed_) {
        const auto position = CursorPosition();
        if (position && (position->x != pointer_.x || position->y != pointer_.y)) {
            pointer_ = *position;
            MouseEvent mouse;
            mouse.x = pointer_.x;
            mouse.y = pointer_.y;
            runMouse(mouse);
        }
    }
    PostDelayedTask(
        TID_UI, [this] { takeGrabs(); }, kGrabRetryMs);
}

bool HookSet::watchRawInput(Display* display) {
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &rawInputOpcode_, &event, &error)) {
        return false;
    }
    // 2.1 or later: raw events reach the root window whoever holds a grab.
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1)) {
        rawInputOpcode_ = -1;
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int type :
         {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion}) {
        XISetMask(bits, type);
    }
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    return true;
}

void HookSet::ungrab() {
    Display* display = UiDisplay();
    if (!watching_) return;
    if (pointerGrabbed_) XUngrabPointer(display, CurrentTime);
    if (keyboardGrabbed_) XUngrabKeyboard(display, CurrentTime);
    if (rawInputOpcode_ >= 0) {
        XIEventMask none{XIAllMasterDevices, 0, nullptr};
        XISelectEvents(display, DefaultRootWindow(display), &none, 1);
    }
    XFlush(display);
    if (auto state = runtimeState())
        state->threads->loop(TID_UI).unwatch(ConnectionNumber(display));
    watching_ = keyboardGrabbed_ = pointerGrabbed_ = false;
}

void HookSet::onReadable() {
    DCHECK_CURRENTLY_ON(TID_UI);
    Display* display = UiDisplay();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case KeyPress:
            case KeyRelease:
                onKey(event.xkey);
                break;
            case ButtonPress:
                onButton(event.xbutton, true);
                break;
            case ButtonRelease:
                onButton(event.xbutton, false);
                break;
            case MotionNotify:
                onMotion(event.xmotion);
                break;
            case GenericEvent:
                if (event.xcookie.extension == rawInputOpcode_ &&
                    XGetEventData(display, &event.xcookie)) {
                    onRawEvent(event.xcookie);
                    XFreeEventData(display, &event.xcookie);
                }
                break;
            default:
                break;
        }
    }
}

// Raw input counts only where our grab does not bring the event itself; it
// goes to the hooks alone (the pages get nothing while another client holds
// the input).
void HookSet::onRawEvent(XGenericEventCookie& cookie) {
    const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
    switch (cookie.evtype) {
        case XI_RawKeyPress:
        case XI_RawKeyRelease: {
            if (keyboardGrabbed_) return;
            const auto keycode = static_cast<KeyCode>(raw->detail);
            const KeySym keysym = XkbKeycodeToKeysym(UiDisplay(), keycode, 0, 0);
            runKeyboard({cookie.evtype == XI_RawKeyPress, keysym, keycode, 0});
            return;
        }
        case XI_RawButtonPress:
        case XI_RawButtonRelease:
        case XI_RawMotion: {
            if (pointerGrabbed_) return;
            if (auto position = CursorPosition()) pointer_ = *position;
            MouseEvent mouse;
            mouse.x = pointer_.x;
            mouse.y = pointer_.y;
            if (cookie.evtype != XI_RawMotion) {
                const int button = raw->detail;
                const bool down = cookie.evtype == XI_RawButtonPress;
                if (button >= 4 && button <= 7) {
                    if (!down) return;
                    mouse.type = MouseEvent::Wheel;
                    mouse.wheelDeltaY = button == 4 ? 120 : button == 5 ? -120 : 0;
                    mouse.wheelDeltaX = button == 6 ? -120 : button == 7 ? 120 : 0;
                } else {
                    mouse.type = down ? MouseEvent::ButtonDown : MouseEvent::ButtonUp;
                    mouse.button = button;
                }
            }
            runMouse(mouse);
            return;
        }
        default:
            return;
    }
}

bool HookSet::runKeyboard(const KeyEvent& event) {
    // Newest first; a hook may remove hooks, so walk a copy.
    auto hooks = hooks_;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        if (it->second.keyboard && it->second.keyboard(event)) return true;
    }
    return false;
}

bool HookSet::runMouse(const MouseEvent& event) {
    auto hooks = hooks_;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        if (it->second.mouse && it->second.mouse(event)) return true;
    }
    return false;
}

BrowserRef HookSet::browserAt(int x, int y) const {
    auto state = runtimeState();
    if (state == nullptr) return nullptr;
    BrowserRef found;
    for (const auto& browser : state->browsers.all()) {
        const WindowInfo& info = browser->GetHost()->windowInfo();
        if (x >= info.x && x < info.x + info.width && y >= info.y && y < info.y + info.height)
            found = browser;
    }
    return found;
}

int modifiersOf(unsigned state) {
    // The protocol's bits: Alt 1, Ctrl 2, Meta 4, Shift 8.
    return (state & Mod1Mask ? 1 : 0) | (state & ControlMask ? 2 : 0) | (state & Mod4Mask ? 4 : 0) |
           (state & ShiftMask ? 8 : 0);
}

int virtualKeyCode(KeySym keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<int>(keysym - XK_a) + 'A';
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<int>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<int>(keysym);
    static const std::map<KeySym, int> codes{
        {XK_BackSpace, 8},  {XK_Tab, 9},        {XK_Return, 13}, {XK_Shift_L, 16}, {XK_Shift_R, 16},
        {XK_Control_L, 17}, {XK_Control_R, 17}, {XK_Alt_L, 18},  {XK_Alt_R, 18},   {XK_Escape, 27},
        {XK_space, 32},     {XK_Left, 37},      {XK_Up, 38},     {XK_Right, 39},   {XK_Down, 40},
        {XK_Delete, 46},    {XK_Super_L, 91},   {XK_F1, 112},
    };
    auto found = codes.find(keysym);
    return found == codes.end() ? 0 : found->second;
}

void HookSet::onKey(const XKeyEvent& event) {
    XKeyEvent copy = event;
    char text[16] = {};
    KeySym keysym = 0;
    const int length = XLookupString(&copy, text, sizeof text - 1, &keysym, nullptr);
    KeyEvent key{event.type == KeyPress, keysym, event.keycode, event.state};
    if (runKeyboard(key)) return;
    BrowserRef browser = browserAt(pointer_.x, pointer_.y);
    if (!browser) return;
    const char* name = XKeysymToString(keysym);
    std::string printable = length > 0 && static_cast<unsigned char>(text[0]) >= 32
                                ? std::string(text, static_cast<std::size_t>(length))
                                : "";
    json params{{"type", key.down ? (printable.empty() ? "rawKeyDown" : "keyDown") : "keyUp"},
                {"modifiers", modifiersOf(event.state)},
                {"windowsVirtualKeyCode", virtualKeyCode(keysym)},
                {"key", printable.empty() ? std::string(name ? name : "") : printable}};
    if (key.down && !printable.empty()) params["text"] = printable;
    postToTargets([id = browser->GetIdentifier(), params](TargetManager& targets) {
        targets.dispatchInput(id, "Input.dispatchKeyEvent", params);
    });
}

void HookSet::onButton(const XButtonEvent& event, bool down) {
    pointer_ = {event.x_root, event.y_root};
    MouseEvent mouse;
    mouse.x = event.x_root;
    mouse.y = event.y_root;
    const int button = static_cast<int>(event.button);
    if (button >= 4 && button <= 7) {
        if (!down) return;  // a wheel step is one press and one release
        mouse.type = MouseEvent::Wheel;
        mouse.wheelDeltaY = button == 4 ? 120 : button == 5 ? -120 : 0;
        mouse.wheelDeltaX = button == 6 ? -120 : button == 7 ? 120 : 0;
    } else {
        mouse.button = button;
        mouse.type = down ? MouseEvent::ButtonDown : MouseEvent::ButtonUp;
        const auto now = std::chrono::steady_clock::now();
        if (down && button == lastButton_ && now - lastPressTime_ <= kDoubleClickTime &&
            std::abs(mouse.x - lastPress_.x) <= kDoubleClickDistance &&
            std::abs(mouse.y - lastPress_.y) <= kDoubleClickDistance) {
            mouse.type = MouseEvent::DoubleClick;
            lastButton_ = 0;
        } else if (down) {
            lastButton_ = button, lastPress_ = pointer_, lastPressTime_ = now;
        }
    }
    if (runMouse(mouse)) return;
    forwardMouse(mouse, event.state);
}

void HookSet::onMotion(const XMotionEvent& event) {
    pointer_ = {event.x_root, event.y_root};
    MouseEvent mouse;
    mouse.x = event.x_root;
    mouse.y = event.y_root;
    if (runMouse(mouse)) return;
    forwardMouse(mouse, event.state);
}

void HookSet::forwardMouse(const MouseEvent& event, unsigned state) {
    BrowserRef browser = browserAt(event.x, event.y);
    if (!browser) return;
    const WindowInfo& info = browser->GetHost()->windowInfo();
    static const std::map<int, const char*> buttons{
        {1, "left"}, {2, "middle"}, {3, "right"}, {8, "back"}, {9, "forward"}};
    auto button = buttons.find(event.button);
    json params{{"x", event.x - info.x},
                {"y", event.y - info.y},
                {"modifiers", modifiersOf(state)},
                {"button", button != buttons.end() ? button->second : "none"}};
    switch (event.type) {
        case MouseEvent::Move:
            params["type"] = "mouseMoved";
            break;
        case MouseEvent::ButtonDown:
            params["type"] = "mousePressed", params["clickCount"] = 1;
            break;
        case MouseEvent::DoubleClick:
            params["type"] = "mousePressed", params["clickCount"] = 2;
            break;
        case MouseEvent::ButtonUp:
            params["type"] = "mouseReleased", params["clickCount"] = 1;
            break;
        case MouseEvent::Wheel:
            params["type"] = "mouseWheel";
            params["deltaX"] = -event.wheelDeltaX * 100 / 120;
            params["deltaY"] = -event.wheelDeltaY * 100 / 120;
            break;
    }
    postToTargets([id = browser->GetIdentifier(), params](TargetManager& targets) {
        targets.dispatchInput(id, "Input.dispatchMouseEvent", params);
    });
}

}  // namespace

HookHandle SetKeyboardHook(KeyboardHook hook) { return hookSet().add({std::move(hook), nullptr}); }
HookHandle SetMouseHook(MouseHook hook) { return hookSet().add({nullptr, std::move(hook)}); }
bool RemoveHook(HookHandle handle) { return hookSet().remove(handle); }

}  // namespace quillora::runtime
