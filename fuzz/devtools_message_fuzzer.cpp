// Fuzzes what Chromium writes on the DevTools pipe: bytes cut into messages
// by the framer and decoded. Nothing may crash or read out of bounds; a
// message that decodes must encode, decode and encode to the same bytes
// again (bytes, not values: a NaN is not equal to itself).
//
// Input: the bytes of the pipe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/chromium/cbor_codec.h"
#include "runtime/chromium/pipe_framer.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillora::runtime;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PipeFramer framer;
    // In two pieces, as a read may cut them.
    auto messages = framer.feed(bytes.substr(0, size / 2));
    for (auto& message : framer.feed(bytes.substr(size / 2))) messages.push_back(message);
    messages.emplace_back(bytes);  // and the whole input as one message
    for (const auto& message : messages) {
        const auto value = cbor::decode(message);
        if (value.is_discarded()) continue;
        // Binary data came out as base64 text and UTF-16 as UTF-8: from
        // there on a round trip changes nothing.
        const std::string encoded = cbor::encode(value);
        check(cbor::encode(cbor::decode(encoded)) == encoded);
    }
    return 0;
}
