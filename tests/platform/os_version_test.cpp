/*
 * Tests how osVersion parses QUILLORA_OS_VERSION, with one case per value set through ScopedEnv.
 */
#include "platform/os_version.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

TEST(OsVersionTest, ReadsMajorDotMinorElseTen) {
    struct Case {
        std::optional<std::string> value;
        std::uint32_t major, minor;
    };
    // Only two numbers joined by one dot pass; a lone number, a trailing dot, letters or extra
    // text all give 10.0, just as an unset variable does.
    const Case cases[] = {
        {std::nullopt, 10, 0}, {"6.1", 6, 1}, {"6.2", 6, 2},  {"10.0", 10, 0},
        {"6", 10, 0},          {"6.", 10, 0}, {"a.b", 10, 0}, {"6.1x", 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        quillora::testing::ScopedEnv env("QUILLORA_OS_VERSION", c.value);
        EXPECT_EQ(osVersion().major, c.major);
        EXPECT_EQ(osVersion().minor, c.minor);
    }
}

}  // namespace
}  // namespace quillora::platform
