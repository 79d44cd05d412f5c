// What one command to the assistant costs: a SendMessage round trip of an
// 8-byte WM_COPYDATA to a window of another process (connect, frame, hop to
// the window's thread, answer), with the window handle kept, and the whole
// sendAssistantCommand as Quillora calls it (window lookup each time).
// Reports the median and 99th percentile of single round trips as counters.
//
// Beside them the yardstick: the same bytes to another process and back over
// a fresh Unix socket connection, with no window, frame or thread hop.
//
// The receiving processes are this program started again with "--serve" or
// "--echo PATH".
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "browser/core/assistant_control.h"
#include "common/assistant_command.h"
#include "platform/window_messages.h"

extern char** environ;

namespace {

namespace p = quillora::platform;
using Clock = std::chrono::steady_clock;

int serve() {
    (void)p::registerWindowClass(
        quillora::kAssistantWindowClass,
        [](p::WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t) -> std::intptr_t {
            if (message == p::kWmUser) p::postQuitMessage(0);
            return 0;
        });
    p::WindowHandle window = 0;
    if (p::createWindow(quillora::kAssistantWindowClass, window) != p::kErrorSuccess) return 1;
    p::Message message;
    while (p::getMessage(message)) p::dispatchMessage(message);
    (void)p::destroyWindow(window);
    return 0;
}

sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    return address;
}

// Answers every connection with the bytes it sent, then closes it.
int echo(const std::string& path) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = socketAddress(path);
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0) {
        return 1;
    }
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0) continue;
        char bytes[256];
        const ssize_t got = ::read(connection, bytes, sizeof bytes);
        if (got > 0) (void)!::write(connection, bytes, static_cast<std::size_t>(got));
        ::close(connection);
    }
}

// The receiving process, in a runtime folder of the benchmark's own; one for
// the whole run, made and used on the benchmark's thread.
class Receiver {
  public:
    Receiver() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillora-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data()) ? pattern : "";
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--serve"), nullptr};
        if (posix_spawn(&pid_, self.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        for (int i = 0;
             i < 500 && p::findWindow(quillora::kAssistantWindowClass, window_) != p::kErrorSuccess;
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Receiver() {
        std::intptr_t ignored = 0;
        (void)p::sendMessage(window_, p::kWmUser, 0, 0, ignored);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        std::error_code ignoredError;
        std::filesystem::remove_all(folder_, ignoredError);
    }
    p::WindowHandle window() const { return window_; }

  private:
    std::string folder_;
    pid_t pid_ = -1;
    p::WindowHandle window_ = 0;
};

Receiver& receiver() {
    static Receiver instance;
    return instance;
}

void reportPercentiles(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

template <typename Send>
void measure(benchmark::State& state, Send send) {
    std::vector<double> micros;
    micros.reserve(100000);
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!send()) {
            state.SkipWithError("send failed");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    reportPercentiles(state, micros);
}

// The echoing process, on a socket in a folder of its own; one for the whole
// run, made and used on the benchmark's thread.
class EchoPeer {
  public:
    EchoPeer() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillora-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data()) ? pattern : "";
        path_ = folder_ + "/echo";
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--echo"), path_.data(),
                        nullptr};
        if (posix_spawn(&pid_, self.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        for (int i = 0; i < 500 && !std::filesystem::exists(path_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~EchoPeer() {
        if (pid_ > 0) ::kill(pid_, SIGKILL), ::waitpid(pid_, nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // One connection: the bytes there and back.
    bool roundTrip(std::span<const std::byte> bytes) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = socketAddress(path_);
        std::uint8_t answer[256];
        const bool ok =
            fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
            ::read(fd, answer, sizeof answer) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0) ::close(fd);
        return ok;
    }

  private:
    std::string folder_;
    std::string path_;
    pid_t pid_ = -1;
};

void BM_SendMessageCopyData(benchmark::State& state) {
    const p::WindowHandle window = receiver().window();
    const auto bytes = quillora::encodeAssistantCommand({quillora::SetRotationInterval, 600});
    const p::CopyDataStruct data{0, static_cast<std::uint32_t>(bytes.size()), bytes.data()};
    measure(state, [&] {
        std::intptr_t result = -1;
        return p::sendMessage(window, p::kWmCopyData, 0, reinterpret_cast<std::intptr_t>(&data),
                              result) == p::kErrorSuccess &&
               result == 0;
    });
}
BENCHMARK(BM_SendMessageCopyData);

void BM_SendAssistantCommand(benchmark::State& state) {
    (void)receiver();
    measure(state, [] {
        return quillora::sendAssistantCommand(4242, 0) == quillora::ErrorCode::kSuccess;
    });
}
BENCHMARK(BM_SendAssistantCommand);

void BM_BaselineUnixSocketRoundTrip(benchmark::State& state) {
    static EchoPeer peer;
    const auto bytes = quillora::encodeAssistantCommand({quillora::SetRotationInterval, 600});
    measure(state, [&] { return peer.roundTrip(bytes); });
}
BENCHMARK(BM_BaselineUnixSocketRoundTrip);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--serve") return serve();
    if (argc == 3 && std::string(argv[1]) == "--echo") return echo(argv[2]);
    ::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
