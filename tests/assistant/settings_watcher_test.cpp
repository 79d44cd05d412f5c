#include "assistant/settings_watcher.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/win32_error.h"
#include "tests/support/registry_sandbox.h"

namespace quillora::assistant {
namespace {

using namespace std::chrono_literals;
namespace reg = platform;

// Long enough never to fail on a slow machine, only ever waited in full when
// the code is broken.
constexpr auto kArrives = 10s;
// How long a call that must not come is given to come anyway.
constexpr auto kNotArriving = 150ms;

// A watcher over a key of the sandbox whose callback records each call
// (and may act during it, as a reload takes its time).
class SettingsWatcherTest : public ::testing::Test {
  protected:
    struct Call {
        bool first;
        std::thread::id thread;
    };

    void SetUp() override {
        ASSERT_EQ(reg::regCreateKey(reg::RegistryHive::CurrentUser, u"Software\\Watched",
                                    reg::kKeyAllAccess, key_),
                  reg::kErrorSuccess);
    }

    void write(std::uint32_t value) {
        const auto data = reg::regDwordData(value);
        ASSERT_EQ(reg::regSetValue(key_, u"Value", reg::kRegDword, data.data(),
                                   static_cast<std::uint32_t>(data.size())),
                  reg::kErrorSuccess);
    }

    // Waits until `count` calls were recorded; the calls so far.
    std::vector<Call> callsOnce(std::size_t count, std::chrono::milliseconds timeout = kArrives) {
        std::unique_lock lock(mutex_);
        called_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
        return calls_;
    }

    SettingsWatcher::Reload recorder(std::function<void(std::size_t call)> during = {}) {
        return [this, during](bool first) {
            std::size_t index = 0;
            {
                std::lock_guard lock(mutex_);
                index = calls_.size();
                calls_.push_back({first, std::this_thread::get_id()});
            }
            if (during) during(index);
            called_.notify_all();
        };
    }

    testing::RegistrySandbox sandbox_;
    reg::RegistryKey key_;
    std::mutex mutex_;
    std::condition_variable called_;
    std::vector<Call> calls_;
};

TEST_F(SettingsWatcherTest, CallsBackAtStartThenAfterEachChangeOnItsOwnThread) {
    SettingsWatcher watcher(key_, recorder());
    watcher.start();
    auto calls = callsOnce(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].first);
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
    EXPECT_EQ(callsOnce(2, kNotArriving).size(), 1u) << "nothing changed yet";

    for (std::uint32_t value : {1u, 1u}) {  // the same data again is a change too
        const std::size_t before = callsOnce(1).size();
        write(value);
        calls = callsOnce(before + 1);
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_FALSE(calls.back().first);
        EXPECT_EQ(calls.back().thread, calls[0].thread);
    }
    watcher.stop();
    const std::size_t stopped = callsOnce(1).size();
    write(2);
    EXPECT_EQ(callsOnce(stopped + 1, kNotArriving).size(), stopped) << "no call after stop";
}

// The notification is armed before the callback reads the settings, so a
// write that lands while it reads brings another call.
TEST_F(SettingsWatcherTest, AWriteDuringTheCallbackIsNotLost) {
    SettingsWatcher watcher(key_, recorder([this](std::size_t call) {
                                if (call == 0) write(7);
                            }));
    watcher.start();
    const auto calls = callsOnce(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].first);
}

// The assistant handles its first command right after starting the watcher;
// the command's write must bring a call even when the thread has not run yet.
TEST_F(SettingsWatcherTest, AWriteRightAfterStartIsNotLost) {
    SettingsWatcher watcher(key_, recorder());
    watcher.start();
    write(9);
    const auto calls = callsOnce(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].first);
    EXPECT_FALSE(calls[1].first);
}

TEST_F(SettingsWatcherTest, StoppingNeedsNoChangeAndANeverStartedWatcherStopsAtOnce) {
    {
        SettingsWatcher started(key_, recorder());
        started.start();
        ASSERT_EQ(callsOnce(1).size(), 1u);
        started.stop();  // returns although the key never changes
    }
    SettingsWatcher idle(key_, recorder());
    idle.stop();
    EXPECT_EQ(callsOnce(2, kNotArriving).size(), 1u);
}

}  // namespace
}  // namespace quillora::assistant
