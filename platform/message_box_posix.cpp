#include "platform/message_box.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace quillora::platform {
namespace {

std::string_view iconLabel(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::Error: return "error";
        case MessageBoxIcon::Warning: return "warning";
        default: return "information";
    }
}

void showDialog(std::string_view caption, std::string_view text) {
    std::vector<std::string> arguments = {"xmessage", "-center", "-title", std::string(caption),
                                          "-buttons", "OK:0", "-default", "OK"};
    if (const char* timeout = std::getenv("QUILLORA_MESSAGE_BOX_TIMEOUT")) {
        arguments.insert(arguments.end(), {"-timeout", timeout});
    }
    arguments.emplace_back(text);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "xmessage", nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void showMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon) {
    std::fprintf(stderr, "%.*s (%.*s): %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(iconLabel(icon).size()), iconLabel(icon).data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && display[0] != '\0') showDialog(caption, text);
}

}  // namespace quillora::platform
