/*
 * PipeFramer turns a byte stream into whole messages. frame wraps one message, feed takes any
 * slice of the stream and returns the messages it completed, and pending counts the bytes kept for
 * the next feed.
 */
#include "runtime/pipe_framer.h"

#include <gtest/gtest.h>

namespace quillora::runtime {
namespace {

TEST(PipeFramerTest, MessagesComeOutWholeHoweverTheBytesAreCut) {
    const std::string stream = PipeFramer::frame("{\"id\":1}") + PipeFramer::frame("") +
                               PipeFramer::frame(std::string(70000, 'x')) + PipeFramer::frame("{\"last\":true}");
    const std::vector<std::string> expected{"{\"id\":1}", "", std::string(70000, 'x'), "{\"last\":true}"};
    // Slices of 1, 3 and 8 bytes cut messages and terminators apart, 4096 spreads the 70000-byte
    // message over many feeds, and the last size delivers the whole stream at once.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{4096}, stream.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        PipeFramer framer;
        std::vector<std::string> messages;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            for (auto& message : framer.feed(std::string_view(stream).substr(at, piece))) messages.push_back(message);
        }
        EXPECT_EQ(messages, expected);
        EXPECT_EQ(framer.pending(), 0u);
    }
}

TEST(PipeFramerTest, AnUnfinishedMessageWaitsForItsTerminator) {
    PipeFramer framer;
    EXPECT_TRUE(framer.feed("{\"half\":").empty());
    EXPECT_EQ(framer.pending(), 8u);
    EXPECT_EQ(framer.feed("1}"), std::vector<std::string>{});
    // The NUL byte ends the message, and the '{' after it starts the next one and is the single
    // pending byte.
    EXPECT_EQ(framer.feed(std::string_view("\0{", 2)), std::vector<std::string>{"{\"half\":1}"});
    EXPECT_EQ(framer.pending(), 1u);
}

}  // namespace
}  // namespace quillora::runtime
