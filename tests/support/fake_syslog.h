// A datagram socket standing in for the system log; point
// QUILLORA_SYSLOG_SOCKET at path() and read what arrives.
//
// Used on the test's main thread only.
#pragma once

#include <string>

namespace quillora::testing {

class FakeSyslog {
  public:
    explicit FakeSyslog(std::string path);
    ~FakeSyslog();
    FakeSyslog(const FakeSyslog&) = delete;
    FakeSyslog& operator=(const FakeSyslog&) = delete;

    bool bound() const { return bound_; }
    const std::string& path() const { return path_; }
    // The next entry, or "" when none arrives within `timeoutMs`.
    std::string receive(int timeoutMs = 2000);

  private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

}  // namespace quillora::testing
