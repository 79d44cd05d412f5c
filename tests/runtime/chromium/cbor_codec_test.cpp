// The pipe's binary form against byte sequences as Chromium writes them.
#include "runtime/chromium/cbor_codec.h"

#include "runtime/chromium/base64.h"

#include <gtest/gtest.h>

namespace quillora::runtime {
namespace {

using nlohmann::json;

// Lets byte vectors be written as integer lists; each value is cast to char.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) out += static_cast<char>(value);
    return out;
}

// An envelope around `content`.
std::string envelope(const std::string& content) {
    // Tag 24 (0xD8 0x18), then a byte-string header 0x5A with a 32-bit big-endian length, then the
    // content. For 300 bytes the length bytes are 0, 0, 1, 44.
    const auto n = content.size();
    return bytes({0xD8, 0x18, 0x5A, int(n >> 24 & 255), int(n >> 16 & 255), int(n >> 8 & 255),
                  int(n & 255)}) +
           content;
}

TEST(CborCodecTest, ValuesSurviveTheRoundTrip) {
    const json message{{"id", 7},
                       {"method", "Fetch.fulfillRequest"},
                       {"params",
                        {{"negative", -40},
                         {"large", 5000000000LL},  // beyond 32 bits: a double
                         {"ratio", 0.25},
                         {"flags", {true, false, nullptr}},
                         {"text", "h\xC3\xA9llo"},
                         {"nested", {{"empty", json::object()}, {"list", json::array()}}}}}};
    const json decoded = cbor::decode(cbor::encode(message));
    EXPECT_EQ(decoded, message);
    // The value decodes as floating point, and nlohmann compares numbers by value, so it still
    // equals the integer in `message`.
    EXPECT_TRUE(decoded["params"]["large"].is_number_float());
}

TEST(CborCodecTest, ReadsWhatChromiumWrites) {
    struct Case {
        std::string name;
        std::string content;  // inside the message's envelope
        json expected;
    };
    // Headers used: 0xBF opens a map closed by 0xFF, and 0x61 is a one-byte text. 0x46 and 0x44
    // are six- and four-byte strings read as UTF-16 little-endian, where an unpaired surrogate
    // becomes the replacement character. 0xD6 marks bytes for base64 output, 0x20 is -1, 0xA1 is a
    // one-entry map, 0x82 a two-item list and 0xF6 null.
    const std::vector<Case> cases{
        {"indefinite map with a UTF-8 key and a small integer",
         bytes({0xBF, 0x62, 'i', 'd', 0x05, 0xFF}),
         {{"id", 5}}},
        {"UTF-16 text with a surrogate pair",
         bytes({0xBF, 0x61, 't', 0x46, 'h', 0, 0x3D, 0xD8, 0x00, 0xDE, 0xFF}),
         {{"t", "h\xF0\x9F\x98\x80"}}},
        {"UTF-16 text with an unpaired surrogate",
         bytes({0xBF, 0x61, 't', 0x44, 'a', 0, 0x3D, 0xD8, 0xFF}),
         {{"t", "a\xEF\xBF\xBD"}}},
        {"binary as base64",
         bytes({0xBF, 0x61, 'b', 0xD6, 0x43, 'a', 'b', 'c', 0xFF}),
         {{"b", "YWJj"}}},
        {"an object inside",
         bytes({0xBF, 0x61, 'o'}) + envelope(bytes({0xBF, 0x61, 'x', 0x20, 0xFF})) + bytes({0xFF}),
         {{"o", {{"x", -1}}}}},
        {"definite map and array",
         bytes({0xA1, 0x61, 'a', 0x82, 0x01, 0xF6}),
         {{"a", {1, nullptr}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cbor::decode(envelope(c.content)), c.expected);
    }
}

TEST(CborCodecTest, RefusesWhatIsNotOneMessage) {
    const std::string good = cbor::encode({{"id", 1}});
    const std::vector<std::string> bad{
        "",
        good.substr(0, good.size() - 1),
        good + good,
        envelope(bytes({0xBF, 0x61, 'a'})),         // a map that never ends
        envelope(bytes({0xBF, 0x01, 0x02, 0xFF})),  // a key that is no text
        envelope(bytes({0xBF, 0x61, 'a', 0x7A, 0xFF, 0xFF, 0xFF, 0xFF,
                        0xFF})),  // text longer than the message
    };
    for (const auto& message : bad) {
        SCOPED_TRACE(message.size());
        // A refusal shows as a discarded json value, not as an exception.
        EXPECT_TRUE(cbor::decode(message).is_discarded());
    }
}

// A response body goes onto the pipe between two pieces, never copied into
// the message; the three together are the message with the body in it.
TEST(CborCodecTest, ABinaryMemberTravelsBetweenItsPieces) {
    // 0, 23 and 70000 cover a length held in the first byte, the largest such length, and one
    // needing a four-byte length header.
    for (std::size_t size : {std::size_t{0}, std::size_t{23}, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        const std::string body(size, '\x7f');
        const json message{{"id", 3},
                           {"method", "Fetch.fulfillRequest"},
                           {"sessionId", "S"},
                           {"params", {{"requestId", "R"}, {"responseCode", 200}}}};
        // Given only the body's size, encodeWithBinary returns the bytes that go before and after
        // the body, so the caller can write head, body and tail in turn.
        const cbor::Pieces pieces = cbor::encodeWithBinary(message, "body", body.size());
        const std::string whole = pieces.head + body + pieces.tail;
        // The length read from the head's envelope must already cover the body and the tail.
        EXPECT_EQ(cbor::envelopeLength(whole), whole.size());
        json expected = message;
        expected["params"]["body"] = base64Encode(body);
        // On decoding, the binary member comes back as base64 text, the same as a json::binary
        // member encoded in one piece.
        EXPECT_EQ(cbor::decode(whole), expected);
        json binary = message;
        binary["params"]["body"] =
            json::binary(std::vector<std::uint8_t>(body.begin(), body.end()));
        EXPECT_EQ(cbor::decode(cbor::encode(binary)), expected);
    }
}

}  // namespace
}  // namespace quillora::runtime
