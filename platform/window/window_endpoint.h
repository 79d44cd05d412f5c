// The receiving end of one window in other processes: a listening Unix
// socket named after the window class, and the thread that reads frames
// from it and hands each complete message to the window's thread.
//
// Owned by the window's record in the window table; made and destroyed on
// the window's thread. Its listener thread belongs to it and never calls the
// window procedure: it only queues. It accepts peers of the same user only;
// a peer that sends a malformed frame, or no complete frame within two
// seconds, is disconnected unanswered.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "platform/win32_error.h"
#include "platform/window/message_queue.h"

namespace quillora::platform::window {

struct MessageFrame;

// A peer that has connected and not yet sent a whole frame.
struct Connection {
    UniqueFd fd;
    std::vector<std::byte> bytes;
    std::chrono::steady_clock::time_point deadline;
};

class WindowEndpoint {
  public:
    // Claims the class name for this user (an advisory lock on its lock file
    // held for the endpoint's life) and starts listening.
    // kErrorClassAlreadyExists when a live window holds the name.
    static Win32Error open(std::string_view className, WindowHandle window,
                           std::weak_ptr<MessageQueue> queue, std::unique_ptr<WindowEndpoint>& out);

    // Stops listening and removes the socket before giving the name back.
    ~WindowEndpoint();
    WindowEndpoint(const WindowEndpoint&) = delete;
    WindowEndpoint& operator=(const WindowEndpoint&) = delete;

  private:
    WindowEndpoint() = default;
    void listen();
    bool waitForActivity(const std::vector<Connection>& connections,
                         std::vector<pollfd>& fds) const;
    void deliver(MessageFrame frame, UniqueFd peer) const;

    std::string socketPath_;
    UniqueFd lock_;
    UniqueFd socket_;
    UniqueFd wake_;
    WindowHandle window_ = 0;
    std::weak_ptr<MessageQueue> queue_;
    std::thread listener_;
};

// True when a live window holds the endpoint at `socketPath` and its socket
// listens (the lock file's ready byte is locked). Any thread.
bool endpointIsLive(const std::string& socketPath);

// Sends one frame and waits for the answer. A missing endpoint, a refused
// connection or a window that closes the connection unanswered give
// kErrorInvalidWindowHandle; a receiver of another user kErrorAccessDenied.
// Any thread.
Win32Error sendToEndpoint(const std::string& socketPath, const MessageFrame& frame,
                          std::int64_t& result);

}  // namespace quillora::platform::window
