/*
 * Starts a private X server as a child process and tracks it by pid. Xvfb serves the one-monitor
 * layouts. Xorg, with the dummy driver and a config written to the scratch folder, serves two
 * monitors, which xrandr then places side by side. Either server writes the display number it
 * chose into a pipe (-displayfd), and readDisplay collects it. running() needs both a live pid and
 * a display string, so DISPLAY is set only when both are there. The destructor stops the server,
 * restores DISPLAY and removes the folder.
 */
#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace quillora::testing {
namespace {

// Xorg configuration for the dummy driver: one screen at depth 24 with a virtual size of 4096 x
// 2160, wide enough for two 1024 x 768 outputs side by side.
constexpr const char* kDummyConfig = R"(Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 4096 2160
    EndSubSection
EndSection
)";

// Forks and execs argv[0] by its full path. In the child, stdin, stdout and stderr go to
// /dev/null, and every descriptor from 3 upward is closed except keepFd, the pipe end the server
// reports its display on. The strings and pointer array are built before the fork.
pid_t spawn(const std::vector<std::string>& argv, int keepFd) {
    std::vector<char*> pointers;
    std::vector<std::string> texts = argv;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0), dup2(null, 1), dup2(null, 2);
        close_range(3, static_cast<unsigned>(keepFd - 1), 0);
        close_range(static_cast<unsigned>(keepFd + 1), ~0U, 0);
        execv(pointers[0], pointers.data());
        // _exit rather than exit, so a child whose exec failed runs none of the parent's atexit
        // handlers and flushes none of its copied stdio buffers.
        _exit(127);
    }
    return pid;
}

}  // namespace

XServer::XServer(Layout layout) {
    if (const char* current = std::getenv("DISPLAY"))
        hadDisplay_ = true, previousDisplay_ = current;
    char pattern[] = "/tmp/quillora-x-XXXXXX";
    if (mkdtemp(pattern) != nullptr) folder_ = pattern;
    if (layout == Layout::TwoMonitors) {
        startXorg();
    } else {
        startXvfb(layout == Layout::OneLargeMonitor ? "1920x1080x24" : "1280x800x24");
    }
    if (running()) setenv("DISPLAY", display_.c_str(), 1);
}

XServer::~XServer() {
    stop();
    if (hadDisplay_) {
        setenv("DISPLAY", previousDisplay_.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

void XServer::stop() {
    // pid_ becomes -1 after the wait, so a later stop(), including the destructor's, returns at
    // once.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string XServer::readDisplay(int fd) {
    std::string number;
    // Waits at most about 20 seconds: 200 polls of 100 ms. A poll that times out tries again,
    // while end-of-file or a read error stops at once. For example, reading "12\n" gives ":12".
    for (int waited = 0; waited < 200; ++waited) {
        pollfd poller{fd, POLLIN, 0};
        if (poll(&poller, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
        if (number.find('\n') != std::string::npos) break;
    }
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    return number.empty() ? std::string() : ":" + number;
}

void XServer::startXvfb(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // -noreset: a test polling the screen opens and closes connections all
    // the time, and a server resetting after the last one refuses the next.
    pid_ = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-screen", "0",
                  screen, "-nolisten", "tcp", "-fbdir", folder_},
                 fds[1]);
    // The parent closes its copy of the write end, so the read sees end-of-file if the server dies
    // before reporting a number.
    close(fds[1]);
    display_ = readDisplay(fds[0]);
    close(fds[0]);
}

std::string XServer::framebufferFile() const {
    return pid_ > 0 && std::filesystem::exists(folder_ + "/Xvfb_screen0")
               ? folder_ + "/Xvfb_screen0"
               : std::string();
}

void XServer::startXorg() {
    const std::string config = folder_ + "/xorg.conf";
    std::ofstream(config) << kDummyConfig;
    int fds[2];
    if (pipe(fds) != 0) return;
    // The real server: /usr/bin/Xorg is a wrapper that refuses callers without a console.
    pid_ = spawn({"/usr/lib/xorg/Xorg", "-displayfd", std::to_string(fds[1]), "-noreset",
                  "-nolisten", "tcp", "-config", config, "-logfile", folder_ + "/xorg.log"},
                 fds[1]);
    close(fds[1]);
    display_ = readDisplay(fds[0]);
    close(fds[0]);
    if (!running()) return;
    const int failed = run(
        "xrandr --newmode 1024x768_t 63.50 1024 1072 1176 1328 768 771 775 798 -hsync +vsync && "
        "xrandr --addmode DUMMY0 1024x768_t && xrandr --addmode DUMMY1 1024x768_t && "
        "xrandr --output DUMMY0 --mode 1024x768_t --pos 0x0 --primary "
        "--output DUMMY1 --mode 1024x768_t --pos 1024x0");
    // When an xrandr step fails, clearing display_ makes running() false, even though the Xorg
    // process stays up until stop().
    if (failed != 0) display_.clear();
}

int XServer::run(const std::string& command) const {
    // The command runs in a subshell with all of its output discarded; a status other than a
    // normal exit, such as death by a signal, is returned as -1.
    const std::string line = "export DISPLAY=" + display_ + "; (" + command + ") >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quillora::testing
