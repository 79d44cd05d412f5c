/*
 * Carries DevTools commands, replies and events as CBOR over Chromium's pipe. Sending numbers a
 * command in prepare, parks its reply callback in waiting_ under that id, and pushes the encoded
 * bytes out through writeAll. Reading runs from the event loop into onReadable, which feeds the
 * framer and hands each whole message to dispatch; dispatch matches replies to parked callbacks by
 * id and passes other messages with a method to onEvent_. Everything goes down through close:
 * after it open_ is false, every parked reply and every later command get a "the browser is gone"
 * error, and onClosed_ runs once.
 */
#include "runtime/chromium/devtools_connection.h"

#include "common/app_log.h"
#include "runtime/chromium/cbor_codec.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quillora::runtime {

DevToolsConnection::DevToolsConnection(EventLoop& loop, int readFd, int writeFd)
    : loop_(loop), readFd_(readFd), writeFd_(writeFd) {}

DevToolsConnection::~DevToolsConnection() {
    DCHECK_ON_THREAD(thread_);
    // When open_ is false, close() has already unwatched the descriptor, so only a live connection
    // needs it here; either way the loop no longer holds the callback that captures this.
    if (open_) loop_.unwatch(readFd_);
}

void DevToolsConnection::start(EventHandler onEvent, std::function<void()> onClosed) {
    DCHECK_ON_THREAD(thread_);
    onEvent_ = std::move(onEvent);
    onClosed_ = std::move(onClosed);
    loop_.watch(readFd_, [this] { onReadable(); });
}

void DevToolsConnection::send(const std::string& method, nlohmann::json params,
                              const std::string& sessionId, Reply reply) {
    nlohmann::json message;
    const std::int64_t id =
        prepare(method, std::move(params), sessionId, std::move(reply), message);
    // Zero means prepare found the pipe closed and has already answered `reply`; nextId_ starts at
    // 1, so no real command gets 0.
    if (id == 0) return;
    // A failed write closes the connection, and that also fails this command's own reply, which
    // prepare has already parked in waiting_.
    if (!writeAll({cbor::encode(message)})) close();
}

void DevToolsConnection::sendWithBinary(const std::string& method, nlohmann::json params,
                                        const std::string& key, std::string_view bytes,
                                        const std::string& sessionId, Reply reply) {
    nlohmann::json message;
    const std::int64_t id =
        prepare(method, std::move(params), sessionId, std::move(reply), message);
    if (id == 0) return;
    // The message is encoded with a gap of bytes.size() for `key`. Head and tail go on either side
    // of the caller's bytes, which are written straight from their own memory.
    const cbor::Pieces pieces = cbor::encodeWithBinary(message, key, bytes.size());
    if (!writeAll({pieces.head, bytes, pieces.tail})) close();
}

std::int64_t DevToolsConnection::prepare(const std::string& method, nlohmann::json params,
                                         const std::string& sessionId, Reply reply,
                                         nlohmann::json& message) {
    DCHECK_ON_THREAD(thread_);
    if (!open_) {
        if (reply) {
            ProtocolError error{-1, "the browser is gone"};
            reply(nlohmann::json::object(), &error);
        }
        return 0;
    }
    const std::int64_t id = nextId_++;
    message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    // Only commands with a callback are tracked; a reply to any other id finds nothing in dispatch
    // and is dropped.
    if (reply) waiting_[id] = std::move(reply);
    return id;
}

bool DevToolsConnection::writeAll(std::initializer_list<std::string_view> pieces) {
    std::vector<iovec> parts;
    for (const auto piece : pieces) {
        parts.push_back({const_cast<char*>(piece.data()), piece.size()});
        bytesWritten_ += piece.size();
    }
    std::size_t first = 0;
    while (first < parts.size()) {
        msghdr message{};
        message.msg_iov = parts.data() + first;
        message.msg_iovlen = parts.size() - first;
        // Chromium gone must be an error here, not a SIGPIPE.
        const ssize_t put = ::sendmsg(writeFd_, &message, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        auto left = static_cast<std::size_t>(put);
        while (first < parts.size() && left >= parts[first].iov_len) left -= parts[first++].iov_len;
        if (first < parts.size()) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return true;
}

void DevToolsConnection::onReadable() {
    DCHECK_ON_THREAD(thread_);
    char buffer[1 << 16];
    const ssize_t got = ::read(readFd_, buffer, sizeof buffer);
    // No data for now; the loop calls again when the descriptor is readable.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // Zero is end of file (Chromium closed its end); any other error ends the connection the same
    // way.
    if (got <= 0) {
        close();
        return;
    }
    for (const auto& bytes :
         framer_.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) {
        dispatch(bytes);
        // A reply or event handler may have closed the connection; the remaining messages of this
        // read are not delivered.
        if (!open_) return;
    }
    // Checked after the complete messages are delivered, so those still reach their handlers
    // before the pipe is shut.
    if (framer_.broken()) {
        appLog(LogLevel::Error,
               "DevTools: the pipe carries something that is not a message; it is closed");
        close();
    }
}

void DevToolsConnection::dispatch(const std::string& bytes) {
    auto message = cbor::decode(bytes);
    // A message that does not decode to an object is logged and dropped; the connection stays
    // open.
    if (message.is_discarded() || !message.is_object()) {
        appLog(LogLevel::Warning, "DevTools: unreadable message of {} bytes", bytes.size());
        return;
    }
    const std::string sessionId = stringMember(message, "sessionId");
    // A message with an integer id is a reply; with no parked callback for that id it is ignored.
    if (std::int64_t id = 0; readInteger(message, "id", id)) {
        auto found = waiting_.find(id);
        if (found == waiting_.end()) return;
        // Taken out of the map before it runs, so the callback can send new commands or close the
        // connection without finding itself in waiting_.
        Reply reply = std::move(found->second);
        waiting_.erase(found);
        if (auto error = message.find("error"); error != message.end()) {
            // A missing code reads as 0 and a missing message as empty.
            ProtocolError failure{intMember(*error, "code"), stringMember(*error, "message")};
            reply(nlohmann::json::object(), &failure);
        } else {
            reply(objectMember(message, "result"), nullptr);
        }
        return;
    }
    // A message without an id counts as an event only when it has a string method; anything else
    // is ignored.
    if (std::string method; onEvent_ && readText(message, "method", method)) {
        // The parameters are handed over in place: an upload's bytes are in
        // them, and a copy would cost as much again.
        onEvent_(method, objectMember(message, "params"), sessionId);
    }
}

void DevToolsConnection::close() {
    // The guard keeps close idempotent, so onClosed_ runs at most once.
    if (!open_) return;
    open_ = false;
    loop_.unwatch(readFd_);
    // The replies run from a local map, so the loop does not depend on waiting_ while they
    // execute; any command they send is answered at once because open_ is already false.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    ProtocolError error{-1, "the browser is gone"};
    for (auto& [id, reply] : waiting) reply(nlohmann::json::object(), &error);
    if (onClosed_) onClosed_();
}

}  // namespace quillora::runtime
