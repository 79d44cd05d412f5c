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

// Runs the dialog and answers the exit code of the button chosen, or -1 when
// no dialog could be shown (or it timed out).
int runDialog(std::string_view caption, std::string_view text, const char* buttons,
              const char* defaultButton) {
    std::vector<std::string> arguments = {"xmessage", "-center", "-title", std::string(caption),
                                          "-buttons", buttons, "-default", defaultButton};
    if (const char* timeout = std::getenv("QUILLORA_MESSAGE_BOX_TIMEOUT")) {
        arguments.insert(arguments.end(), {"-timeout", timeout});
    }
    arguments.emplace_back(text);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "xmessage", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // xmessage exits with the chosen button's code, and 0 on a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

void printToStandardError(std::string_view caption, std::string_view label, std::string_view text) {
    std::fprintf(stderr, "%.*s (%.*s): %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(label.size()), label.data(), static_cast<int>(text.size()),
                 text.data());
    std::fflush(stderr);
}

}  // namespace

void showMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon) {
    printToStandardError(caption, iconLabel(icon), text);
    if (haveDisplay()) runDialog(caption, text, "OK:0", "OK");
}

bool askYesNo(std::string_view caption, std::string_view text, std::string_view yes,
              std::string_view no) {
    printToStandardError(caption, "question", text);
    if (!haveDisplay()) return false;
    // Codes 2 and 3: xmessage's own 0 means a timeout, which counts as no.
    const std::string buttons = std::string(yes) + ":2," + std::string(no) + ":3";
    return runDialog(caption, text, buttons.c_str(), std::string(no).c_str()) == 2;
}

}  // namespace quillora::platform
