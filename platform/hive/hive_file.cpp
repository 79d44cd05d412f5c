#include "platform/hive/hive_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_handle.h"
#include "platform/hive/hive_cache.h"
#include "platform/hive/hive_file_reader.h"
#include "platform/hive/hive_writer.h"
#include "platform/hive/key_write_counts.h"
#include "platform/unique_fd.h"
#include "platform/win32_error.h"

namespace quillora::platform::hive {
namespace {

constexpr mode_t kFileMode = 0600;  // the lock file

// The user hive is the user's alone; the machine hive is read by every user
// and written by its owner (root) only, as HKEY_LOCAL_MACHINE\SOFTWARE is.
struct HiveModes {
    mode_t folder;
    mode_t file;
};
HiveModes modesOf(const HiveLocation& location) {
    if (location.rootName == "HKEY_LOCAL_MACHINE") return {0755, 0644};
    return {0700, 0600};
}

// Creates `folder` and its missing parents.
Win32Error makeFolders(const std::string& folder, mode_t mode) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return lastWin32Error();
        if (end == std::string::npos) return kErrorSuccess;
    }
}

// A temporary file of this hive's: "." + file name + "." + six characters.
bool isTemporaryOf(const HiveLocation& location, std::string_view name) {
    const std::string prefix = "." + location.fileName + ".";
    return name.size() == prefix.size() + 6 && name.starts_with(prefix);
}

// Writers make temporary files only while they hold the lock, so the ones
// the lock holder finds were left by writers that were killed.
void removeLeftoverTemporaries(const HiveLocation& location) {
    std::vector<std::string> leftovers;
    {
        const DirHandle dir(::opendir(location.folder.c_str()));
        if (!dir) return;
        while (const dirent* entry = ::readdir(dir.get())) {
            if (isTemporaryOf(location, entry->d_name)) leftovers.emplace_back(entry->d_name);
        }
    }
    for (const std::string& name : leftovers) {
        ::unlink((location.folder + "/" + name).c_str());
    }
}

// Holds the inter-process write lock of one hive from construction to
// destruction. Lives on the stack of the thread doing one update.
class HiveWriteLock {
  public:
    explicit HiveWriteLock(const HiveLocation& location) {
        const std::string path = location.filePath() + ".lock";
        fd_.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode));
        if (!fd_) {
            error_ = lastWin32Error();
            return;
        }
        int result;
        while ((result = ::flock(fd_.get(), LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (result != 0) error_ = lastWin32Error();
    }
    Win32Error error() const { return error_; }

  private:
    UniqueFd fd_;  // closing it releases the lock
    Win32Error error_ = kErrorSuccess;
};

bool writeAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

Win32Error syncFolder(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd || ::fsync(fd.get()) != 0) return lastWin32Error();
    return kErrorSuccess;
}

// Puts `text` in place of the hive file so that a crash at any moment leaves
// either the old file or the new one.
Win32Error replaceFile(const HiveLocation& location, const std::string& text) {
    const std::string path = location.filePath();
    std::string temp = location.folder + "/." + location.fileName + ".XXXXXX";
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));  // created with mode 0600
    if (!fd) return lastWin32Error();
    if (::fchmod(fd.get(), modesOf(location).file) != 0 || !writeAll(fd.get(), text) ||
        ::fsync(fd.get()) != 0) {
        const Win32Error error = lastWin32Error();
        ::unlink(temp.c_str());
        return error;
    }
    const int closed = ::close(fd.release());
    if (closed != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        const Win32Error error = lastWin32Error();
        ::unlink(temp.c_str());
        return error;
    }
    return syncFolder(location.folder);
}

// Counted after the hive is replaced, so a watcher that sees the count reads
// the values it counts. A count that cannot be written is lost, not the
// write: the values stay stored.
Win32Error countWrite(const HiveLocation& location, std::optional<std::u16string_view> countedKey) {
    if (countedKey) (void)countKeyWrite(location, *countedKey);
    return kErrorSuccess;
}

}  // namespace

Win32Error updateHive(const HiveLocation& location, const HiveChange& change,
                      std::optional<std::u16string_view> countedKey) {
    if (const Win32Error error = makeFolders(location.folder, modesOf(location).folder);
        error != kErrorSuccess) {
        return error;
    }
    const HiveWriteLock lock(location);
    if (lock.error() != kErrorSuccess) return lock.error();
    removeLeftoverTemporaries(location);

    HiveCache& cache = HiveCache::instance();
    const HiveSnapshot current = cache.load(location);
    if (current.error != kErrorSuccess) return current.error;
    auto changed = std::make_shared<Hive>(*current.hive);
    bool anything = false;
    if (const Win32Error error = change(*changed, anything); error != kErrorSuccess || !anything) {
        return error != kErrorSuccess ? error : countWrite(location, countedKey);
    }

    // A hive the readers would refuse is never written.
    const std::string text = formatHive(*changed, location.rootName);
    if (text.size() > kMaxHiveFileBytes) return kErrorFileTooLarge;
    if (const Win32Error error = replaceFile(location, text); error != kErrorSuccess) return error;
    FileIdentity identity;
    if (identityOf(location.filePath(), identity))
        cache.remember(location.filePath(), identity, changed);
    return countWrite(location, countedKey);
}

}  // namespace quillora::platform::hive
