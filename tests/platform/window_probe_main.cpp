// window_probe CLASS: a second process with a window of class CLASS, for the
// tests of messages between processes. It prints "ready" once the window
// exists (or "failed N" with the Windows error) and runs its message loop.
// Its window answers:
//   WM_COPYDATA: cbData * 1000 + the sum of the data's bytes + dwData * 100000
//   WM_USER + 5: wParam + lParam
//   WM_USER + 6: 0, then ends the loop
//   anything else: -1
#include <cstdio>

#include "platform/window_messages.h"

namespace p = quillora::platform;

namespace {

std::intptr_t answer(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == p::kWmCopyData) {
        const auto* data = reinterpret_cast<const p::CopyDataStruct*>(lParam);
        std::intptr_t sum = static_cast<std::intptr_t>(data->cbData) * 1000 +
                            static_cast<std::intptr_t>(data->dwData) * 100000;
        const auto* bytes = static_cast<const unsigned char*>(data->lpData);
        for (std::uint32_t i = 0; i < data->cbData; ++i) sum += bytes[i];
        return sum;
    }
    if (message == p::kWmUser + 5) return static_cast<std::intptr_t>(wParam) + lParam;
    if (message == p::kWmUser + 6) {
        p::postQuitMessage(0);
        return 0;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto procedure = [](p::WindowHandle, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) { return answer(message, wParam, lParam); };
    if (const p::Win32Error error = p::registerWindowClass(argv[1], procedure);
        error != p::kErrorSuccess) {
        std::printf("failed %u\n", p::toNumber(error));
        return 1;
    }
    p::WindowHandle window = 0;
    if (const p::Win32Error error = p::createWindow(argv[1], window); error != p::kErrorSuccess) {
        std::printf("failed %u\n", p::toNumber(error));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    p::Message message;
    while (p::getMessage(message)) p::dispatchMessage(message);
    (void)p::destroyWindow(window);
    return 0;
}
