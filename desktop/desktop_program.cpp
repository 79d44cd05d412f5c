#include "desktop/desktop_program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>

#include "common/app_log.h"
#include "common/data_folder.h"
#include "common/desktop_control.h"
#include "common/log_text.h"
#include "common/rotating_log_sink.h"
#include "common/version.h"
#include "desktop/back_ends/back_end_choice.h"
#include "desktop/back_ends/logging_back_end.h"
#include "desktop/back_ends/x11_back_end.h"
#include "desktop/crash_reporting.h"
#include "desktop/screensaver/screensaver_duty.h"
#include "desktop/service/desktop_service.h"
#include "desktop/wallpaper/wallpaper_duty.h"
#include "platform/file_lock.h"
#include "platform/stop_signals.h"
#include "platform/x11/monitors.h"
#include "platform/x_display.h"

namespace quillora::desktop {
namespace {

constexpr std::size_t kLogMaxBytes = 1'048'576;
constexpr int kExitBadOptions = 2;

constexpr const char* kUsage =
    "Usage: quillora-desktop [--verbose]\n"
    "Shows the wallpaper and desktop slideshow that the user's settings name on\n"
    "the X display $DISPLAY, starts the screensaver after the idle time, locks the\n"
    "session on resume when asked to and turns the displays off, following the\n"
    "settings' changes until the display ends. One runs per user and display.\n"
    "\n"
    "  --verbose  log every step (debug level)\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "QUILLORA_DESKTOP=gnome|xfce|kde|x11|none picks the desktop's back end.\n"
    "QUILLORA_LOCKER names the locker command (e.g. xsecurelock) for a session\n"
    "without a login manager; it runs without a shell.\n"
    "The log is Logs/quillora-desktop.log in the data folder.\n"
    "On Wayland it works through the compositor's Xwayland ($DISPLAY).\n"
    "\n"
    "SIGTERM, SIGHUP and SIGINT end it cleanly: the X server's own blanking and\n"
    "display power are put back as they were, and a running screensaver ends.\n"
    "\n"
    "Exit status: 0 when the display ended, it was asked to end (SIGTERM, SIGHUP,\n"
    "SIGINT), or another one already serves it;\n"
    "1 when it cannot start (no X display, no lock or log in the data folder);\n"
    "2 for an unknown option. The reason is printed on standard error.\n";

struct Options {
    bool verbose = false;
    bool help = false;
    bool version = false;
    std::optional<std::string> unknown;
};

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (!options.unknown) {
            options.unknown = argument;
        }
    }
    return options;
}

void complain(const std::string& text) {
    std::fprintf(stderr, "quillora-desktop: %s\n", text.c_str());
}

// The logger "app" on Logs/quillora-desktop.log, rotated as the other logs.
bool startLog(bool verbose) {
    std::string folder;
    if (logFolder(folder) != ErrorCode::kSuccess) {
        complain("cannot make the log folder in the data folder");
        return false;
    }
    const std::string path = folder + std::string(kDesktopProgramName) + ".log";
    try {
        auto sink = std::make_shared<RotatingLogSink>(path, kLogMaxBytes);
        spdlog::drop(kAppLoggerName);
        spdlog::register_logger(std::make_shared<spdlog::logger>(kAppLoggerName, std::move(sink)));
    } catch (const std::exception& failure) {
        complain("cannot open the log " + path + ": " + failure.what());
        return false;
    }
    const auto level = verbose ? spdlog::level::debug : spdlog::level::info;
    spdlog::set_level(level);
    // A line a test or a user waits for is in the file at once.
    spdlog::get(kAppLoggerName)->flush_on(level);
    return true;
}

// One per user and display: the lock is held until the program ends.
// nullopt with the status to end with when this one must not run.
std::optional<int> lockDisplay(const std::string& display, platform::FileLock& lock) {
    const std::string path = desktopLockPath(display);
    if (path.empty()) {
        complain("DISPLAY \"" + display + "\" names no X display");
        return 1;
    }
    // Without a runtime folder the lock goes into the data folder, which a
    // new account has not made yet; a runtime folder is the login's to make.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (folder == std::filesystem::path(DataFolder::instance().path())) {
        std::filesystem::create_directories(folder, ignored);
    } else if (!std::filesystem::is_directory(folder, ignored)) {
        complain("cannot start: its runtime folder " + folder.string() +
                 " (XDG_RUNTIME_DIR) does not exist");
        return 1;
    }
    const platform::Win32Error error = platform::FileLock::tryAcquire(path, lock);
    if (error == platform::kErrorAlreadyExists) {
        std::fprintf(stderr, "quillora-desktop is already running on %s\n", display.c_str());
        return 0;
    }
    if (error != platform::kErrorSuccess) {
        complain("cannot make the lock " + path + " (error " +
                 std::to_string(platform::toNumber(error)) + ")");
        return 1;
    }
    return std::nullopt;
}

}  // namespace

// The back end the environment asks for; the X11 one draws on this
// connection's root window. "none" gives the one that only logs. A desktop
// back end that has a service of its own is followed on the session bus,
// so that it takes over when its service comes up after us.
std::unique_ptr<BackEndDuty> makeBackEnd(XConnection& connection) {
    Display* display = connection.display();
    const MonitorList monitors = [display] { return platform::x11::listMonitors(display); };
    const BackEndChoice choice = chooseBackEnd(DesktopEnvironment::fromProcess());
    bool fellBack = false;
    std::unique_ptr<DesktopBackEnd> chosen = createBackEnd(
        choice, monitors, [display] { return std::make_unique<X11BackEnd>(display); }, fellBack);
    if (!chosen) chosen = std::make_unique<LoggingBackEnd>();
    std::optional<BackEndDuty::DesktopService> desktop;
    if (const char* busName = desktopServiceName(choice.kind)) {
        desktop = BackEndDuty::DesktopService{
            busName, backEndKindName(choice.kind), [choice, monitors](std::string& whyNot) {
                return createDesktopBackEnd(choice, monitors, whyNot);
            }};
    }
    return std::make_unique<BackEndDuty>(std::move(chosen), !fellBack, std::move(desktop));
}

int runDesktopProgram(const std::vector<std::string>& arguments) {
    const Options options = parseOptions(arguments);
    if (options.unknown) {
        complain("unknown option " + *options.unknown + " (see quillora-desktop --help)");
        return kExitBadOptions;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("quillora-desktop %.*s\n", static_cast<int>(kProgramVersion.size()),
                    kProgramVersion.data());
        return 0;
    }
    // Before any thread starts, so that none of them takes a stop signal.
    std::unique_ptr<platform::StopSignals> stop;
    if (const platform::Win32Error error = platform::StopSignals::open(stop);
        error != platform::kErrorSuccess) {
        complain("cannot start: the stop signals cannot be taken (error " +
                 std::to_string(platform::toNumber(error)) + ")");
        return 1;
    }
    if (const std::optional<std::string> missing = platform::xDisplayMissing()) {
        complain("cannot start: " + *missing);
        return 1;
    }
    const std::string display = std::getenv("DISPLAY");
    // The one connection, kept from here: one that only checked the display
    // and closed could be a bare server's last client, which resets it.
    std::unique_ptr<XConnection> connection;
    if (XConnection::open(display, connection) != ErrorCode::kSuccess) {
        complain("cannot start: " + platform::xDisplayUnreachable(display));
        return 1;
    }
    platform::FileLock lock;
    if (const std::optional<int> status = lockDisplay(display, lock)) return *status;
    // Once it is sure to run: a start that fails leaves the data folder as
    // it found it.
    setUpCrashReporting();
    if (!startLog(options.verbose)) return 1;
    appLog(LogLevel::Info, "quillora-desktop {} started on {}", kProgramVersion, logText(display));
    const std::unique_ptr<BackEndDuty> backEnd = makeBackEnd(*connection);
    appLog(LogLevel::Info, "showing the user hive's desktop on {} through back end \"{}\"",
           logText(connection->name()), backEnd->name());
    WallpaperDuty wallpaper(*backEnd);
    backEnd->onSwitched([&wallpaper] { wallpaper.backEndChanged(); });
    ScreensaverDuty screensaver(*connection);
    DesktopService service(*connection, {backEnd.get(), &wallpaper, &screensaver}, stop.get());
    service.run();
    return 0;
}

}  // namespace quillora::desktop
