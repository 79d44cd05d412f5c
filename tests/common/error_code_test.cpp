#include "common/error_code.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(ErrorCodeTest, WindowsErrorsTranslateByTheFixedTable) {
    const std::pair<std::uint32_t, ErrorCode> cases[] = {
        {0, 0},
        {2, 2},
        {3, 2},
        {4, 10},
        {5, 8},
        {110, 10},
        {112, 7},
        {120, 3},
        {127, 2},
        {160, 5},
        {161, 4},
        {183, 9},
        {267, 4},
        {1260, 13},
        // Not in the table: the generic failure.
        {87, 1},
        {1, 1},
        {6, 1},
        {0xFFFFFFFF, 1},
        {0x80004003, 1},
    };
    for (const auto& [win32, expected] : cases) {
        SCOPED_TRACE(win32);
        EXPECT_EQ(errorFromWin32(win32), expected);
    }
}

TEST(ErrorCodeTest, CodesTranslateToHttpStatusesByTheFixedTable) {
    const std::pair<ErrorCode, int> cases[] = {
        {0, 200},
        {1, 500},
        {2, 404},
        {3, 501},
        {4, 500},
        {5, 400},
        {6, 401},
        {7, 507},
        {8, 401},
        {9, 401},
        {13, 401},
        {1000, 500},
        {1001, 500},
        {1002, 500},
        {1004, 403},
        {2000, 500},
        {3000, 500},
        {3001, 500},
        // Not in the table: 500.
        {10, 500},
        {11, 500},
        {12, 500},
        {-1, 500},
        {1003, 500},
    };
    for (const auto& [code, status] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(responseStatusFor(code), status);
    }
}

TEST(ErrorCodeTest, AccessDeniedReachesThePageAs401) {
    EXPECT_EQ(responseStatusFor(errorFromWin32(5)), 401);
}

}  // namespace
}  // namespace quillora
