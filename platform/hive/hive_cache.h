// HiveCache: the parsed form of each hive file, kept for as long as the file
// on disk is the one that was parsed, so that reading a value of an unchanged
// hive costs one stat() and no parsing.
//
// One process-wide instance (instance()), called from any thread. Its mutex
// guards only the table of entries; a parsed hive is immutable once stored
// and is handed out as shared_ptr<const Hive>, so callers never hold a
// reference into the table.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/hive/hive.h"
#include "platform/hive/hive_location.h"
#include "platform/thread_annotations.h"
#include "platform/win32_error.h"

namespace quillora::platform::hive {

// What stat() says about a file. A file that was replaced or rewritten has a
// new identity (the writers always replace, so the inode alone changes).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// FileIdentity of the file at `path`; false with errno set when stat() fails.
bool identityOf(const std::string& path, FileIdentity& out);

struct HiveSnapshot {
    // kErrorSuccess (also for a missing file, which is an empty hive),
    // kErrorBadDatabase for a file that does not parse, kErrorBadFileType for
    // something other than a regular file, kErrorFileTooLarge for a file past
    // kMaxHiveFileBytes (hive_file_reader.h), or the error of reading it.
    Win32Error error = kErrorSuccess;
    std::shared_ptr<const Hive> hive;  // never null; empty unless error is kErrorSuccess
};

class HiveCache {
  public:
    static HiveCache& instance();

    // The hive as its file is now. A file that does not parse is reported
    // once per version of the file (see reportBrokenHive).
    HiveSnapshot load(const HiveLocation& location);

    // Records the hive a writer has just put in place, so the writer's next
    // read needs no parsing either.
    void remember(const std::string& path, const FileIdentity& identity,
                  std::shared_ptr<const Hive> hive);

  private:
    struct Entry {
        FileIdentity identity;
        std::shared_ptr<const Hive> hive;  // null when the file did not parse
    };

    HiveSnapshot readAndParse(const HiveLocation& location);
    // The failure for a hive that exists but cannot be read, said once for
    // each version of the file with `reason`.
    HiveSnapshot unreadable(const std::string& path, Win32Error error, const std::string& reason);

    platform::Mutex mutex_;
    std::map<std::string, Entry> entries_ GUARDED_BY(mutex_);                // by file path
    std::map<std::string, FileIdentity> unreadableSaid_ GUARDED_BY(mutex_);  // by file path
};

}  // namespace quillora::platform::hive
