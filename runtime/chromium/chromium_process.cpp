#include "runtime/chromium/chromium_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace quillora::runtime {
namespace {

constexpr int kPipeBufferSize = 4 * 1024 * 1024;

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void becomeChromium(pid_t parent, int pipeEnd, int output, char* const* argv) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the parent died before prctl
    setpgid(0, 0);
    // Move the pipe end above 4 first so the dup2 calls cannot clobber it.
    const int high = fcntl(pipeEnd, F_DUPFD, 10);
    if (high < 0 || dup2(high, 3) < 0 || dup2(high, 4) < 0) _exit(127);
    if (output >= 0) {
        dup2(output, 1);
        dup2(output, 2);
    }
    // dup2 leaves FD_CLOEXEC clear on 3 and 4: they survive the exec (also
    // through the shell wrapper that execs the real binary).
    close_range(5, ~0U, 0);
    execv(argv[0], argv);
    _exit(127);
}

// True while a process of the group is alive; a zombie has ended already.
bool groupHasLivingMember(pid_t group) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return false;
    bool living = false;
    while (dirent* entry = readdir(proc)) {
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        FILE* stat = std::fopen(path, "r");
        if (stat == nullptr) continue;
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        const char* afterName = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        int parent = 0, memberOf = 0;
        if (afterName != nullptr &&
            std::sscanf(afterName + 1, " %c %d %d", &state, &parent, &memberOf) == 3 &&
            memberOf == group && state != 'Z' && state != 'X') {
            living = true;
            break;
        }
    }
    closedir(proc);
    return living;
}

// Chromium's helpers are not our children: after they are killed, wait (a
// little) until they are really gone, so nothing of Chromium outlives Shutdown.
void awaitGroupEnd(pid_t group) {
    for (int i = 0; i < 100 && groupHasLivingMember(group); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

ChromiumProcess::~ChromiumProcess() { kill(); }

ErrorCode ChromiumProcess::start(const std::vector<std::string>& argv,
                                 const std::string& outputFile) {
    DCHECK_ON_THREAD(thread_);
    if (argv.empty()) return ErrorCode::kBadArguments;
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return ErrorCode::kFailure;
    // Large answers (a response body of megabytes) cross the pipe in
    // big pieces: fewer wake-ups on both sides. The kernel caps the size at
    // net.core.wmem_max; a smaller buffer only costs speed.
    for (const int end : sockets) {
        const int size = kPipeBufferSize;
        setsockopt(end, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    const int output = outputFile.empty() ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                          : open(outputFile.c_str(),
                                                 O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::vector<std::string> texts = argv;
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    if (access(pointers[0], X_OK) != 0) {
        close(sockets[0]), close(sockets[1]);
        if (output >= 0) close(output);
        return ErrorCode::kNotFound;
    }

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) becomeChromium(parent, sockets[1], output, pointers.data());
    close(sockets[1]);
    if (output >= 0) close(output);
    if (pid < 0) {
        close(sockets[0]);
        return ErrorCode::kFailure;
    }
    setpgid(pid, pid);  // also here, so kill() is right even before the child ran
    pid_ = pid;
    socket_ = sockets[0];
    reaped_ = false;
    return ErrorCode::kSuccess;
}

bool ChromiumProcess::waitForExit(std::chrono::milliseconds timeout) {
    DCHECK_ON_THREAD(thread_);
    if (reaped_) return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || (done < 0 && errno == ECHILD)) {
            reaped_ = true;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ChromiumProcess::kill() {
    DCHECK_ON_THREAD(thread_);
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);  // helpers of the group, even after the leader left
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            reaped_ = true;
        }
        awaitGroupEnd(pid_);
    }
    if (socket_ >= 0) {
        close(socket_);
        socket_ = -1;
    }
    pid_ = -1;
}

}  // namespace quillora::runtime
