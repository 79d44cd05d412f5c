// How many times each key's values were written, kept beside the hive
// ("HKEY_CURRENT_USER.reg.writes"), so that a change notification sees every
// write: one that stored the same data again, or one undone by the next
// write before anybody looked, leaves the values as they were but not the
// count.
//
// The counts are only ever compared for a difference, never for their size:
// a count file that is lost or unreadable reads as zeros, which at worst
// signals a watcher once more than needed.
//
// countKeyWrite runs inside a hive update, with the hive's write lock held;
// keyWriteCount runs on any thread without a lock (the file is replaced, never
// changed in place, so a reader sees a whole old or a whole new one).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/hive/hive_location.h"
#include "platform/win32_error.h"

namespace quillora::platform::hive {

// "HKEY_CURRENT_USER.reg.writes": the name of the counts file in the hive's folder.
std::string keyWriteCountsFileName(const HiveLocation& location);

// The writes to `keyPath`'s values so far; 0 when none were counted.
std::uint64_t keyWriteCount(const HiveLocation& location, std::u16string_view keyPath);

// Adds one to `keyPath`'s count. The hive's write lock must be held.
[[nodiscard]] Win32Error countKeyWrite(const HiveLocation& location, std::u16string_view keyPath);

}  // namespace quillora::platform::hive
