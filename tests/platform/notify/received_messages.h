// The messages a test window's procedure saw, for the test to read: the
// window's thread adds, the test's thread reads. One per test program, as a
// window procedure is a plain function.
#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "platform/thread_annotations.h"

namespace quillora::testing {

// message, wParam, lParam
using Message = std::tuple<std::uint32_t, std::uintptr_t, std::intptr_t>;

class ReceivedMessages {
  public:
    static ReceivedMessages& instance() {
        static ReceivedMessages received;
        return received;
    }
    void add(Message message) {
        platform::MutexLock lock(mutex_);
        messages_.push_back(message);
    }
    bool has(const Message& message) const {
        platform::MutexLock lock(mutex_);
        return std::find(messages_.begin(), messages_.end(), message) != messages_.end();
    }
    std::vector<Message> all() const {
        platform::MutexLock lock(mutex_);
        return messages_;
    }

  private:
    mutable platform::Mutex mutex_;
    std::vector<Message> messages_ GUARDED_BY(mutex_);
};

}  // namespace quillora::testing
