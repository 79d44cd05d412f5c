// Fuzz target of the window-message frame reader: the code of the window
// endpoint that reads what another process sends.
//
// What it checks beyond not crashing: a frame that reads as complete is
// written back to exactly the bytes it was read from.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/window/message_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillora::platform::window;
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
    MessageFrame frame;
    if (decodeFrame(bytes, frame) != FrameStatus::Complete) return 0;
    const auto written = encodeFrame(frame);
    if (!std::equal(written.begin(), written.end(), bytes.begin(), bytes.end())) {
        std::fprintf(stderr, "frame does not round-trip\n");
        std::abort();
    }
    return 0;
}
