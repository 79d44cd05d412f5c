#include "common/task_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace quillora {
namespace {

TEST(TaskQueueTest, StopRefusesNewTasksButHandsOutTheQueuedOnes) {
    TaskQueue queue;
    std::vector<int> ran;
    ASSERT_TRUE(queue.post([&] { ran.push_back(1); }));
    ASSERT_TRUE(queue.post([&] { ran.push_back(2); }));
    queue.stop();
    EXPECT_FALSE(queue.post([&] { ran.push_back(3); }));
    while (auto task = queue.take()) (*task)();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_FALSE(queue.take().has_value());  // and it does not wait any more
}

TEST(TaskQueueTest, TakeWaitsForAPostFromAnotherThread) {
    TaskQueue queue;
    int value = 0;
    std::thread poster([&] { queue.post([&] { value = 7; }); });
    auto task = queue.take();
    poster.join();
    ASSERT_TRUE(task.has_value());
    (*task)();
    EXPECT_EQ(value, 7);
}

// The way a loop that also waits on file descriptors runs the queue.
TEST(TaskQueueTest, DueTasksComeInPostingOrderAndDelayedOnesWhenDue) {
    using std::chrono::seconds;
    TaskQueue queue;
    std::string order;
    queue.post([&] { order += "late "; }, seconds(50));
    queue.post([&] { order += "a "; });
    queue.post([&] { order += "soon "; }, seconds(10));
    queue.post([&] { order += "b "; });
    // Taken after posting, so the immediate tasks are due whatever the load.
    const auto now = Clock::now();
    for (auto& task : queue.takeDue(now)) task();
    EXPECT_EQ(order, "a b ");
    EXPECT_LE(queue.timeUntilNext(now).value(), seconds(10));
    EXPECT_GT(queue.timeUntilNext(now).value(), seconds(9));
    for (auto& task : queue.takeDue(now + seconds(60))) task();
    EXPECT_EQ(order, "a b soon late ");
    EXPECT_FALSE(queue.timeUntilNext(now).has_value());
}

// The way a thread that only runs tasks takes them: a delayed task waits
// for its time, immediate ones posted after it go first.
TEST(TaskQueueTest, TakeHandsOutDelayedTasksAfterTheImmediateOnes) {
    TaskQueue queue;
    std::string order;
    queue.post([&] { order += "later "; }, std::chrono::milliseconds(20));
    queue.post([&] { order += "now "; });
    for (int i = 0; i < 2; ++i) (*queue.take())();
    EXPECT_EQ(order, "now later ");
}

// A loop sleeps on the wake event: a post or a stop from another thread
// must signal it, and taking the due tasks resets it.
TEST(TaskQueueTest, PostsAndStopSignalTheWakeEventAndTakingResetsIt) {
    using platform::WaitResult;
    const auto signalled = [](TaskQueue& queue, std::chrono::milliseconds timeout) {
        return platform::waitForAny({&queue.wakeEvent()}, timeout).outcome ==
               WaitResult::Outcome::Signalled;
    };
    const struct {
        const char* name;
        std::function<void(TaskQueue&)> wake;
    } cases[] = {
        {"post", [](TaskQueue& queue) { queue.post([] {}); }},
        {"delayed post", [](TaskQueue& queue) { queue.post([] {}, std::chrono::hours(1)); }},
        {"stop", [](TaskQueue& queue) { queue.stop(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaskQueue queue;
        EXPECT_FALSE(signalled(queue, std::chrono::milliseconds(0)));
        std::thread other([&] { c.wake(queue); });
        EXPECT_TRUE(signalled(queue, std::chrono::seconds(10)));
        other.join();
        (void)queue.takeDue(Clock::now());
        EXPECT_FALSE(signalled(queue, std::chrono::milliseconds(0)));
    }
}

TEST(TaskQueueTest, StopHandsOutDelayedTasksAtOnce) {
    TaskQueue queue;
    int ran = 0;
    queue.post([&] { ++ran; }, std::chrono::hours(1));
    queue.stop();
    EXPECT_EQ(queue.takeDue(Clock::now()).size(), 1u);
    queue.post([&] { ++ran; }, std::chrono::hours(1));  // refused
    EXPECT_FALSE(queue.take().has_value());
}

}  // namespace
}  // namespace quillora
