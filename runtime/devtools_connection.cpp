#include "runtime/devtools_connection.h"

#include "common/app_log.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace quillora::runtime {

DevToolsConnection::DevToolsConnection(EventLoop& loop, int readFd, int writeFd)
    : loop_(loop), readFd_(readFd), writeFd_(writeFd) {}

DevToolsConnection::~DevToolsConnection() {
    if (open_) loop_.unwatch(readFd_);
}

void DevToolsConnection::start(EventHandler onEvent, std::function<void()> onClosed) {
    onEvent_ = std::move(onEvent);
    onClosed_ = std::move(onClosed);
    loop_.watch(readFd_, [this] { onReadable(); });
}

void DevToolsConnection::send(const std::string& method, nlohmann::json params,
                              const std::string& sessionId, Reply reply) {
    if (!open_) {
        if (reply) {
            ProtocolError error{-1, "the browser is gone"};
            reply(nlohmann::json::object(), &error);
        }
        return;
    }
    const std::int64_t id = nextId_++;
    nlohmann::json message{{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    if (reply) waiting_[id] = std::move(reply);
    const std::string bytes = PipeFramer::frame(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t put = ::send(writeFd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            close();
            return;
        }
        sent += static_cast<std::size_t>(put);
    }
    bytesWritten_ += bytes.size();
}

void DevToolsConnection::onReadable() {
    char buffer[1 << 16];
    const ssize_t got = ::read(readFd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) {
        close();
        return;
    }
    for (const auto& text : framer_.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) {
        dispatch(text);
        if (!open_) return;
    }
}

void DevToolsConnection::dispatch(const std::string& text) {
    auto message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        appLog(LogLevel::Warning, "DevTools: unreadable message of {} bytes", text.size());
        return;
    }
    const std::string sessionId = message.value("sessionId", "");
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
        auto found = waiting_.find(id->get<std::int64_t>());
        if (found == waiting_.end()) return;
        Reply reply = std::move(found->second);
        waiting_.erase(found);
        if (auto error = message.find("error"); error != message.end()) {
            ProtocolError failure{error->value("code", 0), error->value("message", "")};
            reply(nlohmann::json::object(), &failure);
        } else {
            reply(message.value("result", nlohmann::json::object()), nullptr);
        }
        return;
    }
    if (onEvent_ && message.contains("method") && message["method"].is_string()) {
        onEvent_(message.value("method", ""), message.value("params", nlohmann::json::object()),
                 sessionId);
    }
}

void DevToolsConnection::close() {
    if (!open_) return;
    open_ = false;
    loop_.unwatch(readFd_);
    auto waiting = std::move(waiting_);
    waiting_.clear();
    ProtocolError error{-1, "the browser is gone"};
    for (auto& [id, reply] : waiting) reply(nlohmann::json::object(), &error);
    if (onClosed_) onClosed_();
}

}  // namespace quillora::runtime
