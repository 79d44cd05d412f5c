/*
 * Gives a window a Unix-socket endpoint that other processes of the same user can send messages
 * to, and gives those processes the calls to find and reach it. open claims the class name with a
 * byte lock on a lock file, binds and listens on the socket, starts a listener thread, and only
 * then takes the ready lock that endpointIsLive looks for. The listener polls the socket and its
 * peers, collects each peer's bytes into a frame and queues the finished message for the window's
 * thread. The connection goes with the message as a SocketReply, so the answer travels back on it.
 * sendToEndpoint is the other end: it connects, writes one frame and blocks until the answer
 * arrives.
 */
#include "platform/window/window_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/thread_start.h"
#include "platform/win32_error.h"
#include "platform/window/endpoint_folder.h"
#include "platform/window/message_frame.h"

namespace quillora::platform::window {
namespace {

using Clock = std::chrono::steady_clock;
// How long a connected peer may take to send its whole frame before the listener drops it
// unanswered.
constexpr auto kFrameDeadline = std::chrono::seconds(2);
// More peers than this that are still sending frames at once are accepted and closed straight
// away.
constexpr std::size_t kMaxConnections = 32;
// A frame larger than a header plus the largest WM_COPYDATA payload is treated as malformed.
constexpr std::size_t kMaxFrameBytes = kFrameHeaderBytes + kMaxCopyDataBytes;

// Answers a sender through its connection; the connection closes with it.
class SocketReply final : public Reply {
  public:
    // Takes the peer's connection from deliver; if answer is never called, the destructor closes
    // it and the sender's wait ends with kErrorInvalidWindowHandle.
    explicit SocketReply(UniqueFd fd) : fd_(std::move(fd)) {}
    void answer(std::intptr_t result) override {
        // MSG_NOSIGNAL keeps a sender that has already hung up from raising SIGPIPE here; the send
        // result is ignored because the connection is closed either way.
        const auto bytes = encodeAnswer(result);
        // 8 bytes always fit the empty send buffer of a fresh connection.
        (void)::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Closes at once, so the sender sees the answer followed by the end of the stream.
        fd_.reset();
    }

  private:
    UniqueFd fd_;
};

// The copy includes the terminating NUL; it assumes that the path and its terminator fit in
// sun_path.
sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// SO_PEERCRED gives the credentials the peer had when the connection was made; only the effective
// uid is compared.
bool samePeerUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// The lock file carries two one-byte locks: the name's owner holds the first
// from the moment it claims the name, and the second once its socket listens,
// so a window is found (and can be sent to) only when it can answer.
constexpr off_t kOwnerByte = 0;
constexpr off_t kReadyByte = 1;

// Zero-initialising keeps l_pid at 0, which open file description locks require.
flock byteLock(short type, off_t byte) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return lock;
}

// Reads what the peer sent so far. Complete hands the frame over; Malformed
// (also an early end or too many bytes) means drop the peer.
FrameStatus readFrame(Connection& connection, MessageFrame& frame) {
    // A peer's bytes build up in connection.bytes across several wakeups, so a frame may arrive in
    // any number of pieces.
    std::byte buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(connection.fd.get(), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        // The socket is non-blocking: running out of data ends this read, and the bytes gathered
        // so far are decoded.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // A read of 0 means the peer closed before its frame was complete; any other error also
        // drops it.
        if (got <= 0) return FrameStatus::Malformed;
        connection.bytes.insert(connection.bytes.end(), buffer, buffer + got);
        // Checked after each chunk, so a peer cannot grow the buffer past one frame plus at most
        // one 4096-byte read.
        if (connection.bytes.size() > kMaxFrameBytes) return FrameStatus::Malformed;
    }
    return decodeFrame(connection.bytes, frame);
}

}  // namespace

Win32Error WindowEndpoint::open(std::string_view className, WindowHandle window,
                                std::weak_ptr<MessageQueue> queue,
                                std::unique_ptr<WindowEndpoint>& out) {
    std::string folder, path;
    if (const Win32Error error = endpointFolder(folder); error != kErrorSuccess) return error;
    if (const Win32Error error = endpointPath(folder, className, path); error != kErrorSuccess)
        return error;
    std::unique_ptr<WindowEndpoint> endpoint(new WindowEndpoint());
    // The lock lives on the open file description, so it is held only while lock_ stays open. A
    // second open in the same process also conflicts, which is how one window per class name and
    // user is kept.
    endpoint->lock_.reset(::open(lockPathFor(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!endpoint->lock_) return lastWin32Error();
    flock lock = byteLock(F_WRLCK, kOwnerByte);
    if (::fcntl(endpoint->lock_.get(), F_OFD_SETLK, &lock) != 0) {
        // EAGAIN or EACCES means another description holds the owner byte, so a live window has
        // the name. On this and every later early return, the half-built endpoint is destroyed and
        // lock_ closes, releasing the lock.
        return errno == EAGAIN || errno == EACCES ? kErrorClassAlreadyExists : lastWin32Error();
    }
    ::unlink(path.c_str());  // left by a window whose process died
    endpoint->socket_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const sockaddr_un address = addressOf(path);
    if (!endpoint->socket_ ||
        ::bind(endpoint->socket_.get(), reinterpret_cast<const sockaddr*>(&address),
               sizeof address) != 0 ||
        ::listen(endpoint->socket_.get(), 64) != 0) {
        return lastWin32Error();
    }
    endpoint->socketPath_ = std::move(path);
    endpoint->wake_.reset(::eventfd(0, EFD_CLOEXEC));
    if (!endpoint->wake_) return lastWin32Error();
    endpoint->window_ = window;
    endpoint->queue_ = std::move(queue);
    // The thread gets the raw pointer; the destructor joins it before any member goes away.
    endpoint->listener_ = startThread([raw = endpoint.get()] { raw->listen(); });
    flock ready = byteLock(F_WRLCK, kReadyByte);
    // Taken only after the socket listens and the listener runs, so a finder that sees the ready
    // byte locked can connect and be served.
    if (::fcntl(endpoint->lock_.get(), F_OFD_SETLK, &ready) != 0) return lastWin32Error();
    out = std::move(endpoint);
    return kErrorSuccess;
}

// Releases the ready byte first so finders stop seeing the window, then stops the listener, then
// unlinks the socket. lock_ is declared before socket_, so it closes after socket_ and gives the
// owner byte back last.
WindowEndpoint::~WindowEndpoint() {
    if (lock_) {
        flock ready = byteLock(F_UNLCK, kReadyByte);
        (void)::fcntl(lock_.get(), F_OFD_SETLK, &ready);
    }
    // Only when open got far enough to start the thread; the eventfd write makes fds[0] readable,
    // which ends the listener's loop.
    if (listener_.joinable()) {
        const std::uint64_t one = 1;
        (void)::write(wake_.get(), &one, sizeof one);
        listener_.join();
    }
    if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
}

// Waits for the wake signal, a new peer or bytes from a peer; false when the
// endpoint is closing.
bool WindowEndpoint::waitForActivity(const std::vector<Connection>& connections,
                                     std::vector<pollfd>& fds) const {
    // The layout of fds is fixed: 0 is the wake eventfd, 1 is the listening socket, and each
    // connection i is at i + 2. listen relies on this order.
    fds = {{wake_.get(), POLLIN, 0}, {socket_.get(), POLLIN, 0}};
    // Only a peer's frame deadline needs a timeout: with none, sleep until
    // something comes.
    int timeout = -1;
    if (!connections.empty()) {
        auto nearest = connections.front().deadline;
        for (const auto& c : connections) nearest = std::min(nearest, c.deadline);
        // Rounded up so the poll does not end just before a deadline passes. For example, a
        // deadline 1.2 s away gives 1200 ms, and one already past gives 0.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now());
        timeout = static_cast<int>(std::max<long>(wait.count(), 0));
    }
    for (const auto& c : connections) fds.push_back({c.fd.get(), POLLIN, 0});
    // A poll failure other than EINTR returns false and stops the listener.
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
        return false;
    }
    // Any activity on the wake eventfd means the endpoint is closing.
    return fds[0].revents == 0;
}

// Hands a complete message to the window's thread, with the peer's
// connection as the way back.
void WindowEndpoint::deliver(MessageFrame frame, UniqueFd peer) const {
    // When the window's queue is gone, peer is destroyed here and the sender sees its connection
    // close unanswered.
    const auto queue = queue_.lock();
    if (!queue) return;
    SentMessage sent;
    sent.message = {window_, frame.message, static_cast<std::uintptr_t>(frame.wParam),
                    static_cast<std::intptr_t>(frame.lParam)};
    sent.carriesData = frame.message == kWmCopyData;
    // For WM_COPYDATA the frame's lParam carries dwData; runProcedure then passes a CopyDataStruct
    // pointer in place of lParam.
    sent.dwData = static_cast<std::uintptr_t>(frame.lParam);
    sent.data = std::move(frame.data);
    sent.reply = std::make_unique<SocketReply>(std::move(peer));
    queue->send(std::move(sent));
}

void WindowEndpoint::listen() {
    std::vector<Connection> connections;
    std::vector<pollfd> fds;
    while (waitForActivity(connections, fds)) {
        std::vector<Connection> kept;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = connections[i];
            // A peer with no activity is kept only until its deadline; dropping it closes its
            // connection.
            if (fds[i + 2].revents == 0) {
                if (Clock::now() < connection.deadline) kept.push_back(std::move(connection));
                continue;
            }
            MessageFrame frame;
            const FrameStatus status = readFrame(connection, frame);
            // A Malformed peer is neither kept nor delivered, so its connection closes when
            // connections is replaced.
            if (status == FrameStatus::Incomplete) kept.push_back(std::move(connection));
            if (status == FrameStatus::Complete)
                deliver(std::move(frame), std::move(connection.fd));
        }
        connections = std::move(kept);
        // At most one peer is accepted per wakeup; any others stay in the backlog and make the
        // next poll return at once.
        if (fds[1].revents == 0) continue;
        UniqueFd peer(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        // A failed accept, a peer of another user or a full table leaves peer to close here
        // without any answer.
        if (peer && samePeerUser(peer.get()) && connections.size() < kMaxConnections) {
            connections.push_back({std::move(peer), {}, Clock::now() + kFrameDeadline});
        }
    }
}

bool endpointIsLive(const std::string& socketPath) {
    // A missing lock file means the window was never opened for this path.
    UniqueFd fd(::open(lockPathFor(socketPath).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    flock lock = byteLock(F_WRLCK, kReadyByte);
    // F_OFD_GETLK tests a write lock on the ready byte through a separate description, so it also
    // reports a lock held in this same process. l_type stays F_UNLCK only when no one holds it.
    return ::fcntl(fd.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

Win32Error sendToEndpoint(const std::string& socketPath, const MessageFrame& frame,
                          std::int64_t& result) {
    // A blocking socket with no timeout: the call waits as long as the receiver takes to answer or
    // close.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return lastWin32Error();
    const sockaddr_un address = addressOf(socketPath);
    // No socket file, or no listener (ECONNREFUSED), both count as a missing window.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return kErrorInvalidWindowHandle;
    }
    // The receiver's uid is checked as well, so a socket left by another user at this path is not
    // written to.
    if (!samePeerUser(fd.get())) return kErrorAccessDenied;
    const std::vector<std::byte> bytes = encodeFrame(frame);
    // Loops because send may take only part of the frame.
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t put =
            ::send(fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return kErrorInvalidWindowHandle;
        sent += static_cast<std::size_t>(put);
    }
    std::byte answer[kAnswerBytes];
    for (std::size_t got = 0; got < kAnswerBytes;) {
        const ssize_t read = ::recv(fd.get(), answer + got, kAnswerBytes - got, 0);
        if (read < 0 && errno == EINTR) continue;
        // An end of stream before all kAnswerBytes have arrived means the window dropped the
        // message or went away.
        if (read <= 0) return kErrorInvalidWindowHandle;
        got += static_cast<std::size_t>(read);
    }
    result = decodeAnswer(std::span<const std::byte, kAnswerBytes>(answer, kAnswerBytes));
    return kErrorSuccess;
}

}  // namespace quillora::platform::window
