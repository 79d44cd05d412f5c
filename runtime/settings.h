// What Initialize is given: the runtime's settings and the window and
// browser parameters of CreateBrowser. Plain records, copied where needed.
#pragma once

#include <string>

namespace quillora::runtime {

enum LogSeverity {
    LOGSEVERITY_DEFAULT = 0,
    LOGSEVERITY_VERBOSE = 1,
    LOGSEVERITY_INFO = 2,
    LOGSEVERITY_WARNING = 3,
    LOGSEVERITY_ERROR = 4,
    LOGSEVERITY_DISABLE = 99,
};

// Chromium's sandbox is not a setting: it is on wherever it can run (not as
// root), and the runtime never reads our own process's command line, so
// neither needs asking for (docs/runtime.md).
struct Settings {
    // Chromium's log file (its --log-file); empty: Chromium's output is dropped.
    std::string log_file;
    LogSeverity log_severity = LOGSEVERITY_DEFAULT;
    // 0: no port. Otherwise Chromium also listens on 127.0.0.1 at this port.
    int remote_debugging_port = 0;
    // Chromium's --user-data-dir; empty: a folder of its own under /tmp.
    std::string cache_path;
};

// Where and how a browser window appears.
// Chromium names its windows after their page, so there is no window name.
struct WindowInfo {
    int x = 0;
    int y = 0;
    int width = 800;
    int height = 600;
    // Covers the monitor it is placed on once shown (a full-screen window):
    // the bounds are the monitor's. Without a window manager every window is
    // given exactly its bounds; with one, this asks it for its full-screen
    // state on that monitor. Chromium's own full-screen state is not used
    // (docs/runtime.md).
    bool fullscreen = false;
    // A window without caption or border of its own. Chromium's app windows
    // have no tab strip or address bar either way; this asks a window manager
    // for no decoration.
    bool borderless = false;
};

// Per-browser preferences; none are needed yet (Chromium's defaults apply).
struct BrowserSettings {};

}  // namespace quillora::runtime
