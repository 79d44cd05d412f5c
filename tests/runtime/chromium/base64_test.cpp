/*
 * Tests the Base64 helpers. base64Encode and base64Decode must turn the "foo"/"foobar" vectors and
 * a few raw bytes into each other. base64Append fed the same bytes in pieces must give the whole
 * encoding. base64Decode must return std::nullopt for malformed text.
 */
#include "runtime/chromium/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace quillora::runtime {
namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), bytes);
    }
}

// The runtime encodes an answer body piece by piece as it is read.
TEST(Base64Test, PiecesOfWholeTriplesEncodeAsTheWhole) {
    std::string bytes;
    // i * 37 cut to char gives 1000 bytes of varied values, high bytes included.
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 37);
    // Every piece but the last is a multiple of three, so padding can appear only at the end. Size
    // 3 leaves a last piece of 1 byte, 6 leaves 4, 999 leaves 1, and 1002 takes all 1000 at once.
    for (std::size_t piece : {3u, 6u, 999u, 1002u}) {
        SCOPED_TRACE(piece);
        std::string text = "prefix:";
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            base64Append(text, std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(text, "prefix:" + base64Encode(bytes));
        // Dropping the 7 letters of "prefix:" shows base64Append only added to the existing text.
        EXPECT_EQ(base64Decode(text.substr(7)), bytes);
    }
}

TEST(Base64Test, RefusesWhatIsNotBase64) {
    // Wrong length, too much padding, data after padding, a letter outside the alphabet, and
    // padding at the start.
    for (const char* text : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!", "=Zm9"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Decode(text), std::nullopt);
    }
}

}  // namespace
}  // namespace quillora::runtime
