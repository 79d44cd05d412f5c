#include "platform/window/endpoint_folder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/win32_error.h"

namespace quillora::platform::window {
namespace {

// mkdir -p with mode 0700 for every folder it makes.
std::uint32_t makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return lastWin32Error();
        if (slash == std::string::npos) return kErrorSuccess;
    }
}

std::uint32_t checkPrivate(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return lastWin32Error();
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return kErrorAccessDenied;
    if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return kErrorAccessDenied;
    return kErrorSuccess;
}

}  // namespace

std::uint32_t endpointFolder(std::string& out) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime != nullptr && runtime[0] == '/'
                             ? std::string(runtime) + "/quillora"
                             : "/tmp/quillora-" + std::to_string(::geteuid());
    if (const std::uint32_t error = makeFolders(folder)) return error;
    if (const std::uint32_t error = checkPrivate(folder)) return error;
    out = std::move(folder);
    return kErrorSuccess;
}

std::uint32_t endpointPath(std::string_view folder, std::string_view className, std::string& out) {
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
