#include "common/error_code.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quillora {
namespace {

constexpr std::array<std::pair<std::uint32_t, ErrorCode>, 14> kWin32Table{{
    {0, 0},      // ERROR_SUCCESS
    {2, 2},      // ERROR_FILE_NOT_FOUND
    {3, 2},      // ERROR_PATH_NOT_FOUND
    {4, 10},     // ERROR_TOO_MANY_OPEN_FILES
    {5, 8},      // ERROR_ACCESS_DENIED
    {110, 10},   // ERROR_OPEN_FAILED
    {112, 7},    // ERROR_DISK_FULL
    {120, 3},    // ERROR_CALL_NOT_IMPLEMENTED
    {127, 2},    // ERROR_PROC_NOT_FOUND
    {160, 5},    // ERROR_BAD_ARGUMENTS
    {161, 4},    // ERROR_BAD_PATHNAME
    {183, 9},    // ERROR_ALREADY_EXISTS
    {267, 4},    // ERROR_DIRECTORY
    {1260, 13},  // ERROR_ACCESS_DISABLED_BY_POLICY
}};

constexpr std::array<std::pair<ErrorCode, int>, 18> kStatusTable{{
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
}};

template <typename Table, typename Key, typename Value>
constexpr Value lookup(const Table& table, Key key, Value fallback) {
    auto found = std::find_if(table.begin(), table.end(),
                              [key](const auto& row) { return row.first == key; });
    return found == table.end() ? fallback : found->second;
}

}  // namespace

ErrorCode errorFromWin32(std::uint32_t win32Error) {
    return lookup(kWin32Table, win32Error, error::kFailure);
}

int responseStatusFor(ErrorCode code) { return lookup(kStatusTable, code, 500); }

}  // namespace quillora
