/*
 * runChild starts a program with posix_spawn and gives it three pipes. exchange feeds standard
 * input while draining standard output and error through poll until both close, and then the child
 * is reaped. childEnvironment builds the NAME=value list and argvPointers the null-terminated
 * pointer array for a spawn; BackgroundProcess uses both. Those pointers point into the caller's
 * strings, which must outlive the spawn.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace quillora::testing {
namespace {

// Reads both pipes to their end while writing the input, so no side blocks.
void exchange(int inFd, int outFd, int errFd, const std::string& input, ChildResult& result) {
    std::size_t written = 0;
    // With no input, standard input is closed at once so the child sees end of file. poll ignores
    // the entries whose fd is -1.
    if (input.empty()) close(inFd), inFd = -1;
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        // An EINTR just starts another pass of the loop.
        if (poll(fds, 3, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? outFd : errFd;
            if (fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            // End of file or an error closes that pipe and sets it to -1. The loop ends once both
            // output pipes are -1.
            if (got <= 0) {
                close(fd), fd = -1;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            }
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            const ssize_t put = write(inFd, input.data() + written, input.size() - written);
            if (put > 0) written += static_cast<std::size_t>(put);
            // A short write leaves the rest for the next POLLOUT. A failed write stops the input,
            // since SIGPIPE is ignored and EPIPE comes back instead.
            if (put <= 0 || written == input.size()) close(inFd), inFd = -1;
        }
    }
    // Input still open here means the child closed its outputs before reading everything.
    if (inFd >= 0) close(inFd);
}

}  // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::optional<std::string>>& environment,
                     const std::string& input) {
    ChildResult result;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return result;
    }
    std::signal(SIGPIPE, SIG_IGN);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> argvTexts = arguments;
    argvTexts.insert(argvTexts.begin(), program);
    std::vector<std::string> envTexts = childEnvironment(environment);
    auto argv = argvPointers(argvTexts);
    auto envp = argvPointers(envTexts);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed in the parent; otherwise out and err would never reach end of
    // file.
    close(in[0]), close(out[1]), close(err[1]);
    if (spawned != 0) {
        close(in[1]), close(out[0]), close(err[0]);
        // posix_spawn returns an error number rather than setting errno. Its text goes into err,
        // and exitCode stays -1.
        result.err = std::strerror(spawned);
        return result;
    }
    exchange(in[1], out[0], err[0], input, result);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal leaves exitCode at -1.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

std::vector<std::string> childEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The name is the text before the first '='. Any entry whose name appears in `changes` is
        // dropped, then added back at the end only if it has a value. For example, {"HOME":
        // "/tmp/h"} replaces HOME, and {"HOME": nullopt} removes it.
        if (changes.count(text.substr(0, text.find('='))) == 0) result.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (value) result.push_back(name + "=" + *value);
    }
    return result;
}

std::vector<char*> argvPointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    // The pointers point into each string's buffer, so `texts` must not change or go away while
    // they are used.
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

std::string testProgramFolder() {
    // /proc/self/exe links to the running binary; its folder is returned.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace quillora::testing
