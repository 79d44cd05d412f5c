#include "platform/x_dialog.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace quillora::platform {

bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

int startDialog(const std::vector<std::string>& options, std::string_view text) {
    std::vector<std::string> arguments = {"xmessage"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    if (const char* timeout = std::getenv("QUILLORA_MESSAGE_BOX_TIMEOUT")) {
        arguments.insert(arguments.end(), {"-timeout", timeout});
    }
    arguments.emplace_back(text);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "xmessage", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return child;
}

int waitForDialog(int processId) {
    if (processId <= 0) return -1;
    int status = 0;
    while (waitpid(processId, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runDialog(const std::vector<std::string>& options, std::string_view text) {
    return waitForDialog(startDialog(options, text));
}

}  // namespace quillora::platform
