/*
 * Checks that PipeFramer rebuilds whole CBOR messages from a byte stream cut into chunks of any
 * size. Each feed() call returns the messages that the chunk completed. Any unfinished tail stays
 * counted in pending(). Bytes that cannot start a CBOR message mark the framer broken(), and once
 * broken it yields nothing more.
 */
#include "runtime/chromium/pipe_framer.h"

#include "runtime/chromium/cbor_codec.h"

#include <gtest/gtest.h>

namespace quillora::runtime {
namespace {

using nlohmann::json;

TEST(PipeFramerTest, MessagesComeOutWholeHoweverTheBytesAreCut) {
    // The 70000-character text makes one message far larger than the biggest 4096-byte piece, so
    // that message must be put together across many feeds.
    const std::vector<std::string> expected{cbor::encode({{"id", 1}}), cbor::encode(json::object()),
                                            cbor::encode({{"text", std::string(70000, 'x')}}),
                                            cbor::encode({{"last", true}})};
    std::string stream;
    for (const auto& message : expected) stream += message;
    // Piece sizes run from one byte, which splits every header and length field, up to the whole
    // stream in a single feed. The last piece of each pass may be shorter than the others, because
    // substr clips it.
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{4096}, stream.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        PipeFramer framer;
        std::vector<std::string> messages;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            for (auto& message : framer.feed(std::string_view(stream).substr(at, piece)))
                messages.push_back(message);
        }
        EXPECT_EQ(messages, expected);
        // Once the stream ends exactly on a message boundary, nothing may be left waiting.
        EXPECT_EQ(framer.pending(), 0u);
        EXPECT_FALSE(framer.broken());
    }
}

TEST(PipeFramerTest, AnUnfinishedMessageWaitsAndForeignBytesBreakThePipe) {
    const std::string message = cbor::encode({{"half", 1}});
    PipeFramer framer;
    // Five bytes are not a whole message, so nothing comes out yet and all five stay pending.
    EXPECT_TRUE(framer.feed(message.substr(0, 5)).empty());
    EXPECT_EQ(framer.pending(), 5u);
    // The rest of the message plus the first byte of the next completes exactly one message and
    // leaves that one byte pending.
    EXPECT_EQ(framer.feed(message.substr(5) + message.substr(0, 1)),
              std::vector<std::string>{message});
    EXPECT_EQ(framer.pending(), 1u);

    PipeFramer text;
    EXPECT_TRUE(text.feed("{\"id\":1}").empty());  // JSON text is not a message here
    EXPECT_TRUE(text.broken());
    // A broken framer stays broken: even a well-formed message fed afterwards yields nothing.
    EXPECT_TRUE(text.feed(message).empty());
}

}  // namespace
}  // namespace quillora::runtime
