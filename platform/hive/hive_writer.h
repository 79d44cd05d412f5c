// Writing a hive file in the format that parseHive reads.
//
// Every value round-trips exactly: text goes between quotes only when it is
// a well-formed REG_SZ (one terminating NUL, no other NUL, no control
// characters); anything else is written as hex(n), wrapped the way the
// registry editor wraps it. Every key appears as a section of its own,
// parents first.
//
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/hive/hive.h"

namespace quillora::platform::hive {

inline constexpr std::string_view kHiveFileHeader = "Windows Registry Editor Version 5.00";

std::string formatHive(const Hive& hive, std::string_view rootName);

}  // namespace quillora::platform::hive
