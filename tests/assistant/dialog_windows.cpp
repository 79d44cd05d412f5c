#include "tests/assistant/dialog_windows.h"

#include <algorithm>

#include <X11/Xutil.h>

namespace quillora::testing {

DialogWindows findDialog(const std::string& display, const char* program) {
    DialogWindows found;
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return found;
    const Window root = DefaultRootWindow(connection);
    auto children = [connection](Window parent) {
        Window up = 0, top = 0;
        Window* list = nullptr;
        unsigned count = 0;
        std::vector<Window> out;
        if (XQueryTree(connection, parent, &top, &up, &list, &count) && list != nullptr) {
            out.assign(list, list + count);
            XFree(list);
        }
        return out;
    };
    for (Window window : children(root)) {
        XClassHint hint{};
        if (!XGetClassHint(connection, window, &hint)) continue;
        const bool matches = hint.res_name != nullptr && std::string(hint.res_name) == program;
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (!matches || !XGetWindowAttributes(connection, window, &found.where) ||
            found.where.map_state != IsViewable) {
            continue;
        }
        ++found.count;
        found.dialog = window;
        found.buttonCentres.clear();
        // The dialog's form holds the message above one row of buttons.
        std::vector<std::pair<int, int>> centres;  // (y, x)
        for (Window form : children(window)) {
            for (Window part : children(form)) {
                XWindowAttributes button{};
                XGetWindowAttributes(connection, part, &button);
                int x = 0, y = 0;
                Window child = 0;
                XTranslateCoordinates(connection, part, root, button.width / 2, button.height / 2,
                                      &x, &y, &child);
                centres.emplace_back(y, x);
            }
        }
        std::sort(centres.begin(), centres.end());
        for (const auto& [y, x] : centres) {
            if (y == centres.back().first) found.buttonCentres.emplace_back(x, y);
        }
    }
    XCloseDisplay(connection);
    return found;
}

}  // namespace quillora::testing
