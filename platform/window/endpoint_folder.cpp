#include "platform/window/endpoint_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "platform/known_folders.h"
#include "platform/thread_annotations.h"
#include "platform/win32_error.h"

namespace quillora::platform::window {
namespace {

// mkdir -p with mode 0700 for every folder it makes.
Win32Error makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return lastWin32Error();
        if (slash == std::string::npos) return kErrorSuccess;
    }
}

// Why `path` cannot be the endpoint folder, or nullptr when it can. A folder
// of the user's own that others may enter is made private when `tighten`,
// else refused: in a shared folder someone may have been inside already.
const char* refusal(const std::string& path, bool tighten) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "it cannot be read";
    if (S_ISLNK(info.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(info.st_mode)) return "it is not a folder";
    if (info.st_uid != ::geteuid()) return "it belongs to another user";
    if ((info.st_mode & 077) == 0) return nullptr;
    if (!tighten) return "other users may enter it";
    return ::chmod(path.c_str(), 0700) == 0 ? nullptr : "its mode cannot be made private";
}

// Says once per process and folder why a folder was passed over.
void tellPassedOver(const std::string& path, const char* why, const std::string& next) {
    static platform::Mutex mutex;
    static std::set<std::string> told GUARDED_BY(mutex);
    platform::MutexLock lock(mutex);
    if (!told.insert(path).second) return;
    std::fprintf(
        stderr, "Quillora: the folder %s is not used for window messages: %s; %s\n", path.c_str(),
        why, next.empty() ? "no private folder is left" : ("using " + next + " instead").c_str());
}

Win32Error runtimeFolder(const std::string& runtime, std::string& out) {
    const std::string folder = runtime + "/quillora";
    if (const Win32Error error = makeFolders(folder); error != kErrorSuccess) return error;
    if (const char* why = refusal(folder, true)) {
        tellPassedOver(folder, why, "");
        return kErrorAccessDenied;
    }
    out = folder;
    return kErrorSuccess;
}

// The record of the folder in use: a symbolic link in the user's own data
// folder, per host, since a home shared between machines has a /tmp on each.
std::string recordPath(const std::string& dataFolder) {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') std::strcpy(host, "host");
    std::string name = host;
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return dataFolder + "/quillora/window-endpoints-" + name;
}

// The folder the record names, when it is still a private folder of ours.
// One that is gone (a restart empties /tmp) is replaced silently; one that
// is not ours or not private any more is said on the way.
std::optional<std::string> recordedFolder(const std::string& record) {
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlink(record.c_str(), target, PATH_MAX);
    if (length <= 0) return std::nullopt;
    const std::string folder(target, static_cast<std::size_t>(length));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return std::nullopt;
    if (const char* why = refusal(folder, false)) {
        tellPassedOver(folder, why, "a new folder");
        return std::nullopt;
    }
    return folder;
}

// A new private folder in the shared temporary folder, under a name no one
// can guess, recorded for every other process of the user.
Win32Error makeRecordedFolder(const std::string& record, std::string& out) {
    const char* temporary = std::getenv("TMPDIR");
    std::string folder =
        (temporary != nullptr && temporary[0] == '/' ? std::string(temporary) : "/tmp") +
        "/quillora-" + std::to_string(::geteuid()) + "-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) return lastWin32Error();  // made with mode 0700
    if ((::unlink(record.c_str()) != 0 && errno != ENOENT) ||
        ::symlink(folder.c_str(), record.c_str()) != 0) {
        const Win32Error error = lastWin32Error();
        ::rmdir(folder.c_str());
        return error;
    }
    out = std::move(folder);
    return kErrorSuccess;
}

// Without a runtime folder the sockets go to the shared temporary folder
// (a short path, whatever the length of the home folder), in a folder whose
// name mkdtemp draws: no one else can make it first. Its name is recorded in
// the user's data folder, so that every process of the user meets there;
// the record is read and replaced under a lock, so two processes starting
// at once make one folder, not two.
Win32Error sharedTemporaryFolder(std::string& out) {
    std::string data;
    if (const Win32Error error = localAppDataFolder(data); error != kErrorSuccess) return error;
    const std::string record = recordPath(data);
    if (const Win32Error error = makeFolders(record.substr(0, record.rfind('/')));
        error != kErrorSuccess) {
        return error;
    }
    const std::string lockPath = data + "/quillora/window-endpoints.lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return lastWin32Error();
    int locked;
    while ((locked = ::flock(lock, LOCK_EX)) != 0 && errno == EINTR) {
    }
    Win32Error error = locked == 0 ? kErrorSuccess : lastWin32Error();
    if (error == kErrorSuccess) {
        if (auto folder = recordedFolder(record)) {
            out = std::move(*folder);
        } else {
            error = makeRecordedFolder(record, out);
        }
    }
    ::close(lock);  // and with it the lock
    return error;
}

}  // namespace

Win32Error endpointFolder(std::string& out) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return runtimeFolder(runtime, out);
    return sharedTemporaryFolder(out);
}

Win32Error endpointPath(std::string_view folder, std::string_view className, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string path(folder);
    path += '/';
    for (const char c : className) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || c == '.' || c == '_' || c == '-';
        if (plain) {
            path += c;
        } else {
            path += '%';
            path += kHex[byte >> 4];
            path += kHex[byte & 0xF];
        }
    }
    // The lock file's name is longer than the socket's, but only the socket's
    // has to fit sockaddr_un.
    if (className.empty() || path.size() >= sizeof(sockaddr_un::sun_path)) {
        return kErrorBadPathname;
    }
    out = std::move(path);
    return kErrorSuccess;
}

}  // namespace quillora::platform::window
