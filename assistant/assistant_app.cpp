#include "assistant/assistant_app.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "assistant/assistant_tray.h"
#include "assistant/main_program.h"
#include "assistant/wallpaper_rotator.h"
#include "common/assistant_command.h"
#include "common/information_switches.h"
#include "common/processes.h"
#include "common/registry.h"
#include "platform/x_dialog.h"
#include "platform/x_display.h"

namespace quillora::assistant {
namespace {

constexpr std::string_view kAssistantUsage =
    "Usage: QuilloraAssistant [/onWindowsStart]\n"
    "The wallpaper assistant: a tray icon with its menu, the wallpaper rotation\n"
    "and Quillora's notices. One runs per session; other switches are ignored.\n"
    "\n"
    "  /onWindowsStart  started with the session: ends at once unless the user\n"
    "                   chose to start the assistant with the session\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "It uses the X display $DISPLAY (on Wayland, the compositor's Xwayland);\n"
    "without DISPLAY its tray icon and menu are lines on standard error.\n"
    "\n"
    "Exit status: 0 when it ran, was not wanted at session start or another one\n"
    "already runs; 1 when its settings cannot be read, or DISPLAY names an X\n"
    "display that cannot be reached (or a Wayland session offers none). The\n"
    "reason is printed on standard error.\n";

// Started with Windows while the user switched that off.
bool unwantedAtWindowsStart(const std::vector<std::string>& arguments) {
    if (std::find(arguments.begin(), arguments.end(), kOnWindowsStartSwitch) == arguments.end()) {
        return false;
    }
    std::uint32_t run = 1;
    return readRegistryDword(RegistryHive::CurrentUser, SettingsKey, "RunAssistantWhenWindowsStart",
                             run) == ErrorCode::kSuccess &&
           run == 0;
}

// The menu, the dialogs and the configurator the assistant opens need the
// X display it is given. With none given at all its tray is lines on
// standard error (a session without a desktop), so only a display that is
// named but cannot be reached, or a Wayland session without one, stops it.
std::optional<std::string> displayProblem() {
    if (!platform::haveDisplay() && !platform::waylandSession()) return std::nullopt;
    return platform::xDisplayProblem();
}

int runMessageLoop() {
    platform::Message message;
    while (platform::getMessage(message)) platform::dispatchMessage(message);
    return static_cast<int>(message.wParam);
}

}  // namespace

int runAssistant(const std::vector<std::string>& arguments) {
    if (const std::optional<int> status =
            answerInformationSwitches(arguments, "QuilloraAssistant", kAssistantUsage)) {
        return *status;
    }
    if (unwantedAtWindowsStart(arguments)) return 0;
    if (findProcessByName(kAssistantProcessName) > 0) return 0;
    if (const std::optional<std::string> problem = displayProblem()) {
        std::fprintf(stderr, "QuilloraAssistant cannot start: %s\n", problem->c_str());
        return 1;
    }
    const std::shared_ptr<AssistantTray> tray = AssistantTray::getApp();
    std::shared_ptr<WallpaperRotator> rotator;
    try {
        rotator = std::make_shared<WallpaperRotator>(tray);
    } catch (const std::runtime_error& failure) {
        std::fprintf(stderr, "QuilloraAssistant: %s\n", failure.what());
        return 1;
    }
    const AssistantTray::InitResult started = tray->init();
    if (!started.ready) return started.exitCode;
    tray->setOpenCallback(openMainProgram);
    tray->setRotator(rotator);
    rotator->setWindow(tray->window());
    rotator->startWatcher();
    const int exitCode = runMessageLoop();
    rotator->shutdown();
    // The process ends next; a window already gone needs nothing more.
    (void)platform::destroyWindow(tray->window());
    tray->setRotator(nullptr);
    return exitCode;
}

}  // namespace quillora::assistant
