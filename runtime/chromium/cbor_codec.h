// The DevTools protocol's binary form, as Chromium writes and reads it on a
// pipe started with --remote-debugging-pipe=cbor: every message and every
// object inside it is an envelope (tag 24, a byte string of 32-bit length)
// holding a map of indefinite length; arrays are of indefinite length;
// strings are UTF-8 (or, from Chromium, UTF-16 byte strings); integers are
// 32-bit (larger ones travel as doubles); binary data is a byte string
// behind tag 22. Binary data is why: a response body crosses the pipe as its
// bytes, not as base64 inside JSON text.
//
// Pure functions; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace quillora::runtime::cbor {

// The bytes of one message (or any value).
std::string encode(const nlohmann::json& value);

// A message with one binary member `key` in its "params", in three pieces
// that go onto the pipe one after the other: head, the binary bytes
// themselves (`size` of them, never copied), tail.
struct Pieces {
    std::string head;
    std::string tail;
};
Pieces encodeWithBinary(const nlohmann::json& message, const std::string& key, std::size_t size);

// One whole message; a discarded value (is_discarded()) for bytes that are
// not one. Binary data comes out as base64 text, UTF-16 strings as UTF-8.
nlohmann::json decode(std::string_view bytes);

// The length of the envelope at the start of `bytes` (header included) once
// the header is there; 0 while it is not, npos when `bytes` does not start
// with an envelope.
std::size_t envelopeLength(std::string_view bytes);

}  // namespace quillora::runtime::cbor
