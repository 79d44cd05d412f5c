/*
 * Caches one parsed Hive per file path, keyed by the FileIdentity that stat() gives. load stats
 * the file and answers from the cache while the identity matches, including a cached parse
 * failure; otherwise readAndParse reads, parses and stores the result. A missing file is an empty
 * hive. Broken or unreadable files are reported once per identity, tracked by null entries and by
 * unreadableSaid_.
 */
#include "platform/hive/hive_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <spdlog/spdlog.h>

#include "platform/hive/hive_file_reader.h"
#include "platform/hive/hive_parser.h"
#include "platform/win32_error.h"

namespace quillora::platform::hive {
namespace {

FileIdentity identityFromStat(const struct stat& st) {
    const auto ns = [](const timespec& t) {
        // 2 s and 5 ns give 2'000'000'005, so changes within the same second can still differ.
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

const std::shared_ptr<const Hive>& emptyHive() {
    // Every missing or failed snapshot shares this one root-only hive, so a snapshot's hive is
    // never null.
    static const std::shared_ptr<const Hive> empty = std::make_shared<const Hive>();
    return empty;
}

// ENOTDIR means some folder part of the path is not a folder, so the file cannot exist.
bool isMissing(int errnoValue) { return errnoValue == ENOENT || errnoValue == ENOTDIR; }

HiveSnapshot failure(Win32Error error) { return HiveSnapshot{error, emptyHive()}; }

// A damaged or unreadable hive is a failure the user can do something about,
// so it is said plainly: to the application's log when there is one, else to
// stderr.
void reportHive(const std::string& message) {
    // spdlog::get answers null when no logger named "app" is registered.
    if (const auto logger = spdlog::get("app")) {
        logger->error(message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

void reportBrokenHive(const std::string& path, const HiveParseError& error) {
    reportHive("registry: " + path + " line " + std::to_string(error.line) + ": " + error.reason +
               "; the hive is not read and will not be written until it is repaired");
}

}  // namespace

bool identityOf(const std::string& path, FileIdentity& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    out = identityFromStat(st);
    return true;
}

HiveCache& HiveCache::instance() {
    static HiveCache cache;
    return cache;
}

HiveSnapshot HiveCache::load(const HiveLocation& location) {
    const std::string path = location.filePath();
    FileIdentity identity;
    if (!identityOf(path, identity)) {
        // errno is saved before isMissing or the lock can change it.
        const int error = errno;
        if (!isMissing(error))
            return unreadable(path, win32ErrorFromErrno(error), std::strerror(error));
        platform::MutexLock lock(mutex_);
        entries_.erase(path);
        return HiveSnapshot{kErrorSuccess, emptyHive()};
    }
    {
        platform::MutexLock lock(mutex_);
        const auto found = entries_.find(path);
        if (found != entries_.end() && found->second.identity == identity) {
            const auto& hive = found->second.hive;
            // A null hive is a cached parse failure of this very file. It is answered without
            // reading or reporting again.
            return hive ? HiveSnapshot{kErrorSuccess, hive} : failure(kErrorBadDatabase);
        }
    }
    return readAndParse(location);
}

// Parses outside the lock, so a slow file holds up no reader of another hive.
HiveSnapshot HiveCache::readAndParse(const HiveLocation& location) {
    const std::string path = location.filePath();
    struct stat st {};
    std::string text;
    if (const HiveFileRead read = readHiveFile(path, text, st); read.error != kErrorSuccess) {
        if (read.missing) return HiveSnapshot{kErrorSuccess, emptyHive()};
        return unreadable(path, read.error, read.reason);
    }
    // The identity comes from the stat that readHiveFile fills, so it describes the file whose
    // text is parsed.
    const FileIdentity identity = identityFromStat(st);

    auto parsed = std::make_shared<Hive>();
    HiveParseError parseError;
    const bool ok = parseHive(text, location.rootName, *parsed, parseError);
    bool firstReport = false;
    {
        platform::MutexLock lock(mutex_);
        // A readable file clears its unreadable record, so a later read failure is reported again.
        unreadableSaid_.erase(path);
        Entry& entry = entries_[path];
        // Reports only if the entry does not already hold a failure for this identity, so two
        // threads parsing the same broken file report it once.
        firstReport = !ok && !(entry.identity == identity && entry.hive == nullptr);
        entry = Entry{identity, ok ? std::shared_ptr<const Hive>(std::move(parsed)) : nullptr};
        if (ok) return HiveSnapshot{kErrorSuccess, entry.hive};
    }
    if (firstReport) reportBrokenHive(path, parseError);
    return failure(kErrorBadDatabase);
}

HiveSnapshot HiveCache::unreadable(const std::string& path, Win32Error error,
                                   const std::string& reason) {
    FileIdentity identity{};
    (void)identityOf(path, identity);
    bool first = false;
    {
        platform::MutexLock lock(mutex_);
        const auto said = unreadableSaid_.find(path);
        // When stat fails as well, the identity stays zero, so repeated failures of that kind are
        // reported only once.
        first = said == unreadableSaid_.end() || !(said->second == identity);
        unreadableSaid_[path] = identity;
    }
    if (first) {
        reportHive("registry: " + path + " cannot be read (" + reason +
                   "); its values are not available until it can be read, and it is not written");
    }
    return failure(error);
}

void HiveCache::remember(const std::string& path, const FileIdentity& identity,
                         std::shared_ptr<const Hive> hive) {
    platform::MutexLock lock(mutex_);
    entries_[path] = Entry{identity, std::move(hive)};
}

}  // namespace quillora::platform::hive
