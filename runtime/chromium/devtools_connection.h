// The DevTools protocol over Chromium's pipe, in its binary (CBOR) form:
// commands with ids and their replies, events, and flattened target
// sessions (a "sessionId" member on commands, replies and events of an
// attached target). Messages are JSON values on our side.
//
// Lives on the thread of its loop (the runtime's IO thread; a benchmark's
// own): built, used and destroyed there. Owned by the runtime's target
// manager. The sockets are owned by the caller.
#pragma once

#include "platform/thread_checker.h"
#include "runtime/chromium/json_members.h"
#include "runtime/chromium/pipe_framer.h"
#include "runtime/event_loop.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace quillora::runtime {

struct ProtocolError {
    int code = 0;
    std::string message;
};

class DevToolsConnection {
  public:
    // `error` is null on success.
    using Reply = std::function<void(const nlohmann::json& result, const ProtocolError* error)>;
    using EventHandler = std::function<void(const std::string& method, const nlohmann::json& params,
                                            const std::string& sessionId)>;

    // Reads `readFd` through `loop` (the IO loop) and writes `writeFd`.
    DevToolsConnection(EventLoop& loop, int readFd, int writeFd);
    ~DevToolsConnection();
    DevToolsConnection(const DevToolsConnection&) = delete;
    DevToolsConnection& operator=(const DevToolsConnection&) = delete;

    // Starts reading. `onClosed` runs once when the pipe ends.
    void start(EventHandler onEvent, std::function<void()> onClosed);
    // Sends a command; `reply` (optional) runs with its result or error.
    // After the pipe ended, `reply` runs at once with an error.
    void send(const std::string& method, nlohmann::json params = nlohmann::json::object(),
              const std::string& sessionId = {}, Reply reply = {});
    // The same with one more member of `params`, `key`, holding binary data
    // (a response body): its bytes go onto the pipe as they are, not copied
    // into the message.
    void sendWithBinary(const std::string& method, nlohmann::json params, const std::string& key,
                        std::string_view bytes, const std::string& sessionId = {},
                        Reply reply = {});
    bool open() const { return open_; }
    // Bytes written and read so far (for measurements).
    std::uint64_t bytesWritten() const { return bytesWritten_; }

  private:
    // Numbers the command and keeps its reply; 0 when the pipe is gone.
    std::int64_t prepare(const std::string& method, nlohmann::json params,
                         const std::string& sessionId, Reply reply, nlohmann::json& message);
    // Writes the pieces as one message; false when the pipe is broken.
    bool writeAll(std::initializer_list<std::string_view> pieces);
    void onReadable();
    void dispatch(const std::string& bytes);
    void close();

    EventLoop& loop_;
    int readFd_;
    int writeFd_;
    bool open_ = true;
    PipeFramer framer_;
    std::int64_t nextId_ = 1;
    std::map<std::int64_t, Reply> waiting_;
    EventHandler onEvent_;
    std::function<void()> onClosed_;
    std::uint64_t bytesWritten_ = 0;
    platform::ThreadChecker thread_;
};

}  // namespace quillora::runtime
