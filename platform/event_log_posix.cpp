/*
 * Formats one syslog line and delivers it to a Unix socket: $QUILLORA_SYSLOG_SOCKET when set and
 * non-empty, otherwise /dev/log. It tries a datagram socket first and, when that fails, a stream
 * socket, each opened, connected and closed for this one entry. The priority is facility user (8)
 * plus severity, so an Error becomes <11>, a Warning <12> and anything else <14>.
 */
#include "platform/event_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace quillora::platform {
namespace {

constexpr int kFacilityUser = 1 << 3;

int severityOf(EventType type) {
    switch (type) {
        case EventType::Error:
            return 3;  // LOG_ERR
        case EventType::Warning:
            return 4;  // LOG_WARNING
        default:
            return 6;  // LOG_INFO
    }
}

// "<PRI>Mmm dd hh:mm:ss ident[pid]: text", the line syslog(3) sends.
std::string formatEntry(std::string_view source, EventType type, std::string_view text) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // %e pads a single-digit day with a space, so the third reads " 3", matching the fixed-width
    // syslog header.
    std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
    std::string entry = "<" + std::to_string(kFacilityUser | severityOf(type)) + ">" + stamp + " ";
    entry.append(source);
    entry += "[" + std::to_string(getpid()) + "]: ";
    entry.append(text);
    return entry;
}

bool sendTo(const std::string& socketPath, int socketType, const std::string& entry) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path plus a NUL that the zeroed address supplies, so a path filling
    // the whole array is refused.
    if (socketPath.size() >= sizeof address.sun_path) return false;
    socketPath.copy(address.sun_path, socketPath.size());
    const int fd = socket(AF_UNIX, socketType | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (sent) {
        // A stream log reads NUL-terminated records; a datagram is one record.
        const std::size_t length = entry.size() + (socketType == SOCK_STREAM ? 1 : 0);
        sent = send(fd, entry.c_str(), length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
    }
    close(fd);
    return sent;
}

}  // namespace

bool reportEvent(std::string_view source, EventType type, std::string_view text) {
    const char* configured = std::getenv("QUILLORA_SYSLOG_SOCKET");
    const std::string socketPath =
        configured != nullptr && configured[0] != '\0' ? configured : "/dev/log";
    const std::string entry = formatEntry(source, type, text);
    return sendTo(socketPath, SOCK_DGRAM, entry) || sendTo(socketPath, SOCK_STREAM, entry);
}

}  // namespace quillora::platform
