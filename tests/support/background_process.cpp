/*
 * Starts a program with pipes on its standard input and output and its standard error in a file.
 * PR_SET_PDEATHSIG ties it to the starting thread, so it gets SIGKILL when that thread ends.
 * readLine gathers output in buffered_ and hands it out one line at a time before a deadline.
 * waitForExit and kill both reap the child and store exitCode_; once it is set, neither signals
 * nor waits again. The destructor kills first, then closes the pipe ends.
 */
#include "tests/support/background_process.h"

#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quillora::testing {
namespace {

// Like posix_spawn, but the child is killed when the test goes: a test that
// CTest ends at its time limit must not leave a program running that later
// tests would meet. Between fork and exec only async-signal-safe calls; an
// exec failure comes back through a close-on-exec pipe. -1 when it did not
// start.
pid_t spawnTiedToUs(const std::string& program, char* const* argv, char* const* envp, int input,
                    int output, const std::string& errorFile) {
    int failure[2];
    // A successful execve closes this close-on-exec pipe, so the parent's read sees end of file (0
    // bytes). Only a failure writes an errno into it.
    if (pipe2(failure, O_CLOEXEC) != 0) return -1;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(failure[0]);
        int error = 0;
        // If the parent already ended before prctl took effect, the death signal would never come,
        // so the child gives up instead of running unowned.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
        const int errorFd = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (errorFd < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(errorFd, 2) < 0) {
            error = errno;
        } else {
            execve(program.c_str(), argv, envp);
            error = errno;
        }
        (void)!write(failure[1], &error, sizeof error);
        _exit(127);
    }
    close(failure[1]);
    int error = 0;
    ssize_t got = 0;
    // The read blocks until exec closes the pipe or the child reports an errno; it is retried on
    // EINTR.
    while ((got = read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(failure[0]);
    // When fork fails, pid is -1 and the read sees end of file, so -1 is returned either way. A
    // child that failed to exec is reaped here so no zombie stays.
    if (pid > 0 && got > 0) {
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

}  // namespace

BackgroundProcess::BackgroundProcess(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::map<std::string, std::optional<std::string>>& environment,
    const std::string& errorFile) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]);
        return;
    }
    // With SIGPIPE ignored, writeLine to a child that has exited fails with EPIPE instead of
    // killing the test.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> argv = arguments;
    argv.insert(argv.begin(), program);
    std::vector<std::string> envp = childEnvironment(environment);
    // The pointer arrays point into argv and envp, which stay alive until spawnTiedToUs returns.
    auto argvArray = argvPointers(argv);
    auto envArray = argvPointers(envp);
    pid_ = spawnTiedToUs(program, argvArray.data(), envArray.data(), in[0], out[1], errorFile);
    // The parent must close the child's pipe ends; otherwise out_ would never reach end of file
    // after the child exits.
    close(in[0]), close(out[1]);
    in_ = in[1];
    out_ = out[0];
}

BackgroundProcess::~BackgroundProcess() {
    kill();
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

std::optional<std::string> BackgroundProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{out_, POLLIN, 0};
        // The time left is recomputed on each pass, so several partial reads share one deadline.
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t got = read(out_, buffer, sizeof buffer);
        // On end of file or an error, any partial line stays in buffered_.
        if (got <= 0) return std::nullopt;
        buffered_.append(buffer, static_cast<std::size_t>(got));
    }
}

void BackgroundProcess::writeLine(const std::string& line) {
    const std::string text = line + "\n";
    (void)!write(in_, text.data(), text.size());
}

std::optional<int> BackgroundProcess::waitForExit(std::chrono::milliseconds timeout) {
    // A known exit code is returned at once. A process that never started gives nullopt without
    // waiting.
    if (exitCode_ || pid_ <= 0) return exitCode_;
    const bool ended = eventually(
        [&] {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done != pid_) return false;
            // A process ended by a signal is recorded as -1.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        },
        timeout);
    return ended ? exitCode_ : std::nullopt;
}

void BackgroundProcess::kill() {
    if (pid_ <= 0 || exitCode_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The child was ended by SIGKILL, so -1 is stored; later kill and waitForExit calls then skip
    // it.
    exitCode_ = -1;
}

}  // namespace quillora::testing
