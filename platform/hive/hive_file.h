// Changing a hive file safely while other threads and processes read and
// write it.
//
// Every change runs under an exclusive flock() on a lock file beside the
// hive ("HKEY_CURRENT_USER.reg.lock"), re-reads the hive under that lock,
// and replaces the file atomically: a temporary file in the same folder,
// fsync, rename over the hive, fsync of the folder. Readers take no lock:
// they always see a whole old file or a whole new one. The lock holder also
// removes the temporary files of writers that were killed. The user hive is
// private (file 0600, new folders 0700); the machine hive is readable by
// every user and writable by its owner only (file 0644, new folders 0755).
//
// Any thread; flock() locks belong to the open file, so threads of one
// process exclude each other exactly as processes do.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/hive/hive.h"
#include "platform/hive/hive_location.h"
#include "platform/win32_error.h"

namespace quillora::platform::hive {

// Changes `hive` and says whether anything changed; a result other than
// kErrorSuccess cancels the update.
using HiveChange = std::function<Win32Error(Hive& hive, bool& changed)>;

// Applies `change` to the hive as it is on disk and writes it back if it
// changed. A hive file that does not parse is left alone: kErrorBadDatabase;
// so is one that cannot be read (hive_cache.h says with which error). A
// change that would make the file larger than kMaxHiveFileBytes
// (hive_file_reader.h) is not written: kErrorFileTooLarge.
// With `countedKey`, a write to that key's values: it is also counted
// (key_write_counts.h) when `change` succeeds, even when it left the values
// as they were, as Windows signals every write to a key.
Win32Error updateHive(const HiveLocation& location, const HiveChange& change,
                      std::optional<std::u16string_view> countedKey = std::nullopt);

}  // namespace quillora::platform::hive
