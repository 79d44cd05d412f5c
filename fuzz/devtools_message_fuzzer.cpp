// Fuzzes what Chromium writes on the DevTools pipe: bytes cut into messages
// by the framer and decoded, and their members read as the connection and
// the event handlers read them. Nothing may crash, throw or read out of
// bounds, whatever type a member has; a message that decodes must encode,
// decode and encode to the same bytes again (bytes, not values: a NaN is not
// equal to itself).
//
// Input: the bytes of the pipe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/chromium/cbor_codec.h"
#include "runtime/chromium/json_members.h"
#include "runtime/chromium/pipe_framer.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Every member of `object` through every reader, whatever it holds.
void readMembers(const nlohmann::json& object) {
    using namespace quillora::runtime;
    if (!object.is_object()) return;
    for (const auto& [key, member] : object.items()) {
        std::string text;
        std::int64_t number = 0;
        bool flag = false;
        (void)readText(object, key.c_str(), text);
        (void)readInteger(object, key.c_str(), number);
        (void)readFlag(object, key.c_str(), flag);
        (void)stringMember(object, key.c_str());
        (void)integerMember(object, key.c_str());
        (void)intMember(object, key.c_str());
        (void)flagMember(object, key.c_str());
        check(objectMember(object, key.c_str()).is_object());
    }
}

// The envelope as the connection reads it, then the parts events and
// replies are read from, one level down as the handlers go.
void readMessage(const nlohmann::json& message) {
    using namespace quillora::runtime;
    readMembers(message);
    for (const char* part : {"params", "result", "error"}) {
        const nlohmann::json& inner = objectMember(message, part);
        readMembers(inner);
        for (const auto& [key, member] : inner.items()) readMembers(member);
    }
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
        readMessage(value);
        // Binary data came out as base64 text and UTF-16 as UTF-8: from
        // there on a round trip changes nothing.
        const std::string encoded = cbor::encode(value);
        check(cbor::encode(cbor::decode(encoded)) == encoded);
    }
    return 0;
}
