/*
 * A loopback HTTP server on a port the kernel picks, with one thread that accepts connections and
 * answers one request on each from routes_. A stalled path gets no answer; its connection stays
 * open until the server is destroyed. mutex_ guards routes_, stalled_, targets_ and held_ between
 * the test thread and the serving thread.
 */
#include "tests/support/http_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace quillora::testing {

HttpServer::HttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address has port 0, so the kernel picks a free port, and getsockname reads it
    // back.
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last, after listener_ and port_ are ready.
    thread_ = std::thread([this] { serve(); });
}

HttpServer::~HttpServer() {
    // shutdown makes the blocking accept4 fail, so serve returns. The join comes before close so
    // the thread never uses a closed descriptor.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
    // Held connections are closed only after the join, when no more can be added.
    for (int connection : held_) close(connection);
}

void HttpServer::stall(const std::string& path) {
    platform::MutexLock lock(mutex_);
    stalled_.push_back(path);
}

void HttpServer::route(const std::string& path, int status, const std::string& body,
                       const std::string& contentType) {
    platform::MutexLock lock(mutex_);
    routes_[path] = {status, body, contentType};
    // Routing a path also ends any stall of it.
    std::erase(stalled_, path);
}

std::string HttpServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

void HttpServer::serve() {
    for (;;) {
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;  // shut down
        // false means the path is stalled. The connection is kept open so the client goes on
        // waiting for an answer.
        if (answer(connection)) {
            close(connection);
        } else {
            platform::MutexLock lock(mutex_);
            held_.push_back(connection);
        }
    }
}

std::vector<std::string> HttpServer::targets() const {
    platform::MutexLock lock(mutex_);
    return targets_;
}

void HttpServer::forgetTargets() {
    platform::MutexLock lock(mutex_);
    targets_.clear();
}

bool HttpServer::answer(int connection) {
    std::string request;
    char buffer[4096];
    // Reads only up to the end of the headers; any request body is ignored.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        // A client that closes before the headers end gets no answer.
        if (got <= 0) return true;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    ++requests_;
    // The target lies between the first two spaces: "GET /p?q HTTP/1.1" gives "/p?q".
    const auto pathStart = request.find(' ') + 1;
    const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
    Answer found{404, "not found", "text/plain"};
    {
        platform::MutexLock lock(mutex_);
        targets_.push_back(path);
        // Stalls match the path without its query, so stall("/a") also holds "/a?x=1".
        if (std::find(stalled_.begin(), stalled_.end(), path.substr(0, path.find('?'))) !=
            stalled_.end()) {
            return false;
        }
        // A route of the whole target first, else of its path alone.
        auto it = routes_.find(path);
        if (it == routes_.end()) it = routes_.find(path.substr(0, path.find('?')));
        if (it != routes_.end()) found = it->second;
    }
    // The reason phrase is a fixed "X". Content-Length and Connection: close tell the client where
    // the body ends.
    const std::string response = "HTTP/1.1 " + std::to_string(found.status) +
                                 " X\r\nContent-Type: " + found.contentType +
                                 "\r\nContent-Length: " + std::to_string(found.body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + found.body;
    for (std::size_t sent = 0; sent < response.size();) {
        const ssize_t put =
            send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        // If send fails, the rest of the answer is dropped and the connection is closed.
        if (put <= 0) return true;
        sent += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace quillora::testing
