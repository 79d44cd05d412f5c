/*
 * Tests ThreadPool, whose enqueue takes a callable and a future it fills with the callable's
 * result, and returns an ErrorCode. The cases show that one worker keeps submission order, that
 * destruction runs every queued task, and that two workers run tasks at the same time.
 */
#include "browser/local/thread_pool.h"

#include <latch>
#include <mutex>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(ThreadPoolTest, OneWorkerRunsTasksInOrderAndHandsBackTheirValues) {
    ThreadPool pool(1);
    std::vector<int> order;  // touched by the single worker only
    std::vector<std::future<int>> results(20);
    for (int i = 0; i < 20; ++i) {
        // The future is filled by reference; the results are collected only after all twenty tasks
        // are queued.
        ASSERT_EQ(pool.enqueue(
                      [&order, i] {
                          order.push_back(i);
                          return i * i;
                      },
                      results[static_cast<std::size_t>(i)]),
                  ErrorCode::kSuccess);
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(results[static_cast<std::size_t>(i)].get(), i * i);
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    // The single worker ran the tasks in submission order, 0 to 19.
    EXPECT_EQ(order, expected);
}

TEST(ThreadPoolTest, DestructionRunsEveryQueuedTask) {
    std::promise<void> gate;
    int ran = 0;
    {
        ThreadPool pool(1);
        std::future<void> first;
        // The first task blocks the only worker, so the five that follow stay queued until the
        // gate opens.
        ASSERT_EQ(pool.enqueue([&] { gate.get_future().wait(); }, first), ErrorCode::kSuccess);
        for (int i = 0; i < 5; ++i) {
            std::future<void> ignored;
            ASSERT_EQ(pool.enqueue([&] { ++ran; }, ignored), ErrorCode::kSuccess);
        }
        // Opened just before the pool is destroyed; ran reaches 5 only if the destructor runs the
        // queued tasks rather than dropping them.
        gate.set_value();
    }
    EXPECT_EQ(ran, 5);
}

// Each of the two tasks waits for the other: they can only finish when two
// workers run them at the same time.
TEST(ThreadPoolTest, SeveralWorkersRunTasksSideBySide) {
    ThreadPool pool(2);
    // arrive_and_wait blocks each task until both have arrived, so with one worker the test would
    // hang.
    std::latch both(2);
    std::future<bool> a, b;
    ASSERT_EQ(pool.enqueue(
                  [&] {
                      both.arrive_and_wait();
                      return true;
                  },
                  a),
              ErrorCode::kSuccess);
    ASSERT_EQ(pool.enqueue(
                  [&] {
                      both.arrive_and_wait();
                      return true;
                  },
                  b),
              ErrorCode::kSuccess);
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
}

}  // namespace
}  // namespace quillora
