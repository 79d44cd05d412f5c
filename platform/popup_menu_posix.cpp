#include "platform/popup_menu.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace quillora::platform {
namespace {

// xmessage reports the chosen button through its exit status, which holds
// only 0..255: buttons carry 101 + the item's index instead of its id.
constexpr int kFirstButton = 101;

int chooseWithDialog(const PopupMenu& menu, int x, int y) {
    std::string buttons;
    for (std::size_t i = 0; i < menu.items().size(); ++i) {
        if (i > 0) buttons += ',';
        buttons += menu.items()[i].text + ":" + std::to_string(kFirstButton + i);
    }
    std::vector<std::string> arguments = {"xmessage", "-geometry",
                                          "+" + std::to_string(x) + "+" + std::to_string(y),
                                          "-buttons", buttons};
    if (const char* timeout = std::getenv("QUILLORA_MESSAGE_BOX_TIMEOUT")) {
        arguments.insert(arguments.end(), {"-timeout", timeout});
    }
    arguments.emplace_back("");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "xmessage", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) - kFirstButton : -1;
}

}  // namespace

bool trackPopupMenu(const PopupMenu& menu, std::uint32_t, int x, int y, WindowHandle owner) {
    std::string line = "menu:";
    for (std::size_t i = 0; i < menu.items().size(); ++i) {
        line += (i == 0 ? " " : " | ") + menu.items()[i].text;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0' || menu.items().empty()) return true;
    const int chosen = chooseWithDialog(menu, x, y);
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < menu.items().size()) {
        (void)postMessage(owner, kWmCommand, menu.items()[chosen].id, 0);
    }
    return true;
}

}  // namespace quillora::platform
