/*
 * Finds the top-level windows of a display whose class hint names a program, and the screen
 * centres of the buttons in each one's bottom row, for tests that click through dialogs with
 * xdotool. findDialog opens its own connection and walks the root's children. It keeps the
 * viewable windows that match, counts them all and keeps the details of the last. buttonCentres
 * looks two levels below the dialog, at the form and then its parts.
 */
#include "tests/assistant/dialog_windows.h"

#include <algorithm>

#include <X11/Xutil.h>

#include "platform/x11/x_error_trap.h"

namespace quillora::testing {
namespace {

// XQueryTree allocates the child list, which is copied and then freed; a failed query or a window
// without children gives an empty vector.
std::vector<Window> children(Display* connection, Window parent) {
    Window up = 0, top = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(connection, parent, &top, &up, &list, &count) && list != nullptr) {
        out.assign(list, list + count);
        XFree(list);
    }
    return out;
}

bool isDialogOf(Display* connection, Window window, const char* program) {
    XClassHint hint{};
    if (!XGetClassHint(connection, window, &hint)) return false;
    // Only the instance name is compared, not the class; both strings came from XGetClassHint and
    // are freed either way.
    const bool matches = hint.res_name != nullptr && std::string(hint.res_name) == program;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return matches;
}

// The centres of the buttons in the bottom row of `dialog`, left to right.
std::vector<std::pair<int, int>> buttonCentres(Display* connection, Window root, Window dialog) {
    // The dialog's form holds the message above one row of buttons.
    std::vector<std::pair<int, int>> centres;  // (y, x)
    // Pairs are stored as (y, x) so that sorting orders them by row first and then left to right.
    for (Window form : children(connection, dialog)) {
        for (Window part : children(connection, form)) {
            XWindowAttributes button{};
            if (!XGetWindowAttributes(connection, part, &button)) continue;
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(connection, part, root, button.width / 2, button.height / 2, &x,
                                  &y, &child);
            centres.emplace_back(y, x);
        }
    }
    std::sort(centres.begin(), centres.end());
    std::vector<std::pair<int, int>> row;
    for (const auto& [y, x] : centres) {
        // Keeps only the parts whose centre has the largest y, swapping back to (x, y): centres
        // (40,10), (80,20) and (80,60) give the row (20,80), (60,80).
        if (y == centres.back().first) row.emplace_back(x, y);
    }
    return row;
}

}  // namespace

DialogWindows findDialog(const std::string& display, const char* program) {
    DialogWindows found;
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return found;
    const Window root = DefaultRootWindow(connection);
    {
        // A dialog that closes meanwhile fails the calls on its windows:
        // it is simply not found, instead of ending the test.
        platform::x11::XErrorTrap trap(connection);
        // The loop does not stop at a match, so count counts every match and the last one's
        // details win.
        for (Window window : children(connection, root)) {
            XWindowAttributes where{};
            if (!isDialogOf(connection, window, program) ||
                !XGetWindowAttributes(connection, window, &where) ||
                where.map_state != IsViewable) {
                continue;
            }
            ++found.count;
            found.dialog = window;
            found.where = where;
            found.buttonCentres = buttonCentres(connection, root, window);
        }
        (void)trap.ok();
    }
    XCloseDisplay(connection);
    return found;
}

// at.first is x and at.second is y, the order buttonCentres returns.
std::string clickCommand(std::pair<int, int> at) {
    return "xdotool mousemove " + std::to_string(at.first) + " " + std::to_string(at.second) +
           " click 1";
}

}  // namespace quillora::testing
