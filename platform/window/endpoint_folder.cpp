#include "platform/window/endpoint_folder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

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

// Folders in the shared temporary folder tried after quillora-<uid>.
constexpr int kSharedFallbacks = 15;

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

Win32Error sharedTemporaryFolder(std::string& out) {
    const char* temporary = std::getenv("TMPDIR");
    const std::string base =
        (temporary != nullptr && temporary[0] == '/' ? std::string(temporary) : "/tmp") +
        "/quillora-" + std::to_string(::geteuid());
    for (int attempt = 0; attempt <= kSharedFallbacks; ++attempt) {
        const std::string folder = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        // Made with mode 0700 by us, or already there: checked either way.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return lastWin32Error();
        const char* why = refusal(folder, false);
        if (why == nullptr) {
            out = folder;
            return kErrorSuccess;
        }
        tellPassedOver(folder, why,
                       attempt < kSharedFallbacks ? base + "-" + std::to_string(attempt + 1) : "");
    }
    return kErrorAccessDenied;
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
