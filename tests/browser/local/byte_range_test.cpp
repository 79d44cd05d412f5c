#include "browser/local/byte_range.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(ByteRangeTest, ParsesOneRangeAndTurnsASuffixIntoAStart) {
    struct Case {
        std::string value;
        std::int64_t start, end;
    };
    const Case cases[] = {
        {"bytes=0-499", 0, 499},
        {"bytes=100-", 100, 0},
        {"bytes=-300", 700, 0},
        {"bytes=0-0", 0, 0},
        {"bytes=-1200", -200, 0},  // longer than the file: readRange refuses it
        {"bytes=-0", -1, 0},
        {"bytes=-", -1, 0},
        {"bytes=007-010", 7, 10},
        {"bytes=2147483647-", 2147483647, 0},
        // Not the one form: start -1.
        {"bytes=0-1,5-6", -1, 0},
        {"bytes=abc", -1, 0},
        {"bytes= 0-1", -1, 0},
        {"Bytes=0-1", -1, 0},
        {"items=0-1", -1, 0},
        {"bytes=0-1 ", -1, 0},
        {"", -1, 0},
        // Too large for 32 bits: refused, not wrapped, not fatal.
        {"bytes=0-99999999999", -1, 0},
        {"bytes=2147483648-", -1, 0},
        {"bytes=-99999999999999999999", -1, 0},
        // Far too long to be one range; not even matched.
        {"bytes=" + std::string(100000, '0') + "1-", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 40));
        const ByteRange range = parseRangeHeader(c.value, 1000);
        EXPECT_EQ(range.start, c.start);
        EXPECT_EQ(range.end, c.end);
    }
}

}  // namespace
}  // namespace quillora
