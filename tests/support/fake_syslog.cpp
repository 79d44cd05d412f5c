/*
 * Binds a Unix datagram socket at the given path for the code under test to send log entries to.
 * receive polls for one datagram and returns it. The destructor closes the socket and unlinks the
 * path so a later instance can bind it again.
 */
#include "tests/support/fake_syslog.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillora::testing {

FakeSyslog::FakeSyslog(std::string path) : path_(std::move(path)) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte less than sun_path is copied, and the zeroed address keeps the terminating
    // NUL.
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

FakeSyslog::~FakeSyslog() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
}

std::string FakeSyslog::receive(int timeoutMs) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) return {};
    char buffer[8192];
    // One recv returns one whole datagram, cut to 8192 bytes.
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

}  // namespace quillora::testing
