#include "common/task_queue.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quillora
