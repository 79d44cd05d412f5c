/*
 * Gives each test a home folder of its own, starts the program with an environment that points
 * into it, and reads back what the program leaves behind. That includes page reports that reach
 * the content server as request targets, log files, windows on the X display, and processes found
 * through /proc. SetUp makes the folders that start() names, and the destructor prints the logs
 * and standard error when the test has failed. reportScript and waitForReport work as a pair: the
 * page percent-encodes JSON into a query string, and percentDecoded turns it back into JSON text.
 */
#include "tests/e2e/program_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/processes.h"
#include "platform/x11/window_lookup.h"
#include "platform/x11/window_property.h"
#include "platform/x11/x_error_trap.h"

namespace quillora::testing {
namespace {

// Gives the value of one hex digit in either case, or -1 for any other character; percentDecoded
// reads -1 as "not an escape".
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns each "%XX" into the byte it names and copies any other character as it is, including a '%'
// without two hex digits after it. For example, "%22a%2" becomes "\"a%2".
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            // Skips the two digits just used; the loop's ++i then moves past the escape.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

void ProgramFixture::SetUp() {
    ASSERT_TRUE(x_.running()) << "no X server";
    // These folders are where the environment in start() points, so they must exist before any
    // program runs; "run" is limited to its owner, as XDG_RUNTIME_DIR is expected to be.
    for (const char* folder : {"data", "config", "registry", "run", "bin"}) {
        std::filesystem::create_directories(home_ / folder);
    }
    ::chmod((home_ / "run").c_str(), 0700);
}

ProgramFixture::~ProgramFixture() {
    if (!HasFailure()) return;
    std::error_code ignored;
    // The error_code means a missing Logs folder gives no entries instead of throwing inside a
    // destructor.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder() + "/Logs", ignored)) {
        std::printf("---- %s\n%s\n", entry.path().c_str(), readFile(entry.path()).c_str());
    }
    std::printf("---- standard error\n%s\n", readFile(home_ / "stderr.txt").c_str());
}

std::unique_ptr<BackgroundProcess> ProgramFixture::start(
    const std::vector<std::string>& arguments,
    const std::map<std::string, std::optional<std::string>>& extra) {
    std::map<std::string, std::optional<std::string>> environment = {
        {"HOME", home_.path()},
        {"XDG_DATA_HOME", home_ / "data"},
        {"XDG_CONFIG_HOME", home_ / "config"},
        {"XDG_RUNTIME_DIR", home_ / "run"},
        {"QUILLORA_REGISTRY_DIR", home_ / "registry"},
        {"QUILLORA_CONTENT_SERVER", content_.origin()},
        {"QUILLORA_SYSLOG_SOCKET", home_ / "no-syslog"},
        {"QUILLORA_MESSAGE_BOX_TIMEOUT", "1"},
        {"DISPLAY", x_.display()},
        // The desktop service the programs start paints the test's own
        // display, whatever desktop the machine's session runs.
        {"QUILLORA_DESKTOP", "x11"},
    };
    // An entry in `extra` replaces the default of the same name or adds a new variable; its value,
    // nullopt included, is passed on to BackgroundProcess.
    for (const auto& [name, value] : extra) environment[name] = value;
    return std::make_unique<BackgroundProcess>(QUILLORA_PROGRAM, arguments, environment,
                                               home_ / "stderr.txt");
}

std::optional<std::string> ProgramFixture::waitForReport(const std::string& name,
                                                         std::chrono::milliseconds timeout) {
    // A report comes in as "/report/NAME?VALUE". The '?' in the prefix keeps a wait for "window1"
    // from matching "window10", and the first target that matches is taken.
    const std::string prefix = "/report/" + name + "?";
    std::optional<std::string> found;
    eventually(
        [&] {
            for (const auto& target : content_.targets()) {
                if (target.starts_with(prefix)) {
                    found = percentDecoded(target.substr(prefix.size()));
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

std::string ProgramFixture::appLog(const std::string& mode) const {
    // The Screensaver mode logs to Quillora-Player.log, and every other mode logs to a file named
    // after itself.
    return readFile(dataFolder() + "/Logs/Quillora-" + (mode == "Screensaver" ? "Player" : mode) +
                    ".log");
}

bool ProgramFixture::waitForLogLine(const std::string& line, const std::string& mode) {
    return eventually([&] { return appLog(mode).find(line) != std::string::npos; },
                      std::chrono::seconds(60));
}

// Lists viewable children of the root that at least partly overlap the default screen and are at
// least 50 pixels wide. A window at x=1280 on a 1280-wide screen is left out, and sorting makes
// the result independent of stacking order.
std::vector<WindowRect> windowsInSight() {
    std::vector<WindowRect> rects;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return rects;
    {
        // A window that vanished between listing and asking is left out.
        platform::x11::XErrorTrap trap(display);
        const int width = DisplayWidth(display, DefaultScreen(display));
        const int height = DisplayHeight(display, DefaultScreen(display));
        for (const unsigned long window : platform::x11::rootChildren(display)) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) continue;
            if (a.x + a.width <= 0 || a.y + a.height <= 0 || a.x >= width || a.y >= height ||
                a.width < 50)
                continue;
            rects.emplace_back(a.x, a.y, a.width, a.height);
        }
    }
    XCloseDisplay(display);
    std::sort(rects.begin(), rects.end());
    return rects;
}

// Lists each viewable window in _NET_CLIENT_LIST, up to 1024 of them, at the root position of its
// own inside, so a frame does not count. There is no on-screen filter.
std::vector<WindowRect> clientsInSight() {
    std::vector<WindowRect> rects;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return rects;
    {
        // A window that vanished between listing and asking is left out.
        platform::x11::XErrorTrap trap(display);
        const Window root = DefaultRootWindow(display);
        for (const unsigned long window :
             platform::x11::property32Items(display, root, "_NET_CLIENT_LIST", XA_WINDOW, 1024)) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) continue;
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
            rects.emplace_back(x, y, a.width, a.height);
        }
    }
    XCloseDisplay(display);
    std::sort(rects.begin(), rects.end());
    return rects;
}

// Works from one snapshot and repeats the passes until one adds nothing, so a grandchild listed
// before its parent is still found; processes started after the snapshot are missed.
std::vector<int> descendantsOf(int pid) {
    std::vector<int> found{pid};
    const auto processes = platform::processSnapshot();
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& process : processes) {
            if (std::find(found.begin(), found.end(), process.pid) != found.end()) continue;
            const int parent = platform::parentProcessId(process.pid);
            if (std::find(found.begin(), found.end(), parent) != found.end()) {
                found.push_back(process.pid);
                grew = true;
            }
        }
    }
    // Drops `pid` itself, leaving only its descendants.
    found.erase(found.begin());
    return found;
}

bool processRuns(int pid) {
    std::string state = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows ") " in /proc/PID/stat. rfind is used because the command name
    // inside the parentheses may itself contain ')'. A zombie counts as not running.
    const auto close = state.rfind(')');
    return close != std::string::npos && close + 2 < state.size() && state[close + 2] != 'Z';
}

std::vector<int> processesWithRuntimeFolder(std::string_view exeName,
                                            const std::string& runtimeFolder) {
    // The environ entries are separated by NUL bytes. Putting a NUL before the text and another
    // after the marker matches only a whole entry, so "/h/run" does not match "/h/run2".
    const std::string marker = std::string(1, '\0') + "XDG_RUNTIME_DIR=" + runtimeFolder + '\0';
    std::vector<int> found;
    for (const auto& process : platform::processSnapshot()) {
        if (process.exeName != exeName || !processRuns(process.pid)) continue;
        const std::string environment =
            '\0' + readFile("/proc/" + std::to_string(process.pid) + "/environ");
        if (environment.find(marker) != std::string::npos) found.push_back(process.pid);
    }
    return found;
}

std::string reportScript(const std::string& origin) {
    // An image request reaches the server from any page, file pages included.
    return "<script>function report(name, value) {"
           " new Image().src = '" +
           origin +
           "/report/' + name + '?' + encodeURIComponent(JSON.stringify(value));"
           " }</script>";
}

}  // namespace quillora::testing
