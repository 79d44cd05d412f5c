// Fuzz target of the window-message frame reader: the code of the window
// endpoint that reads what another process sends. Built as a plain program
// that feeds each file named on its command line to the target; build with
// clang -fsanitize=fuzzer and -DQUILLORA_LIBFUZZER to let libFuzzer drive it.
//
// What it checks beyond not crashing: a frame that reads as complete is
// written back to exactly the bytes it was read from.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

#ifndef QUILLORA_LIBFUZZER
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<char> input((std::istreambuf_iterator<char>(in)), {});
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    return 0;
}
#endif
