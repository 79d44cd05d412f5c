/*
 * TaskQueue ordering, delays and closing are tested, then the event loop and the runtime's named
 * threads running posted tasks on the right thread.
 */
#include "runtime/event_loop.h"
#include "runtime/task_queue.h"
#include "runtime/threads.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillora::runtime {
namespace {

using std::chrono::milliseconds;

TEST(TaskQueueTest, DueTasksRunInPostingOrderAndDelayedOnesWait) {
    using std::chrono::seconds;
    TaskQueue queue;
    std::string order;
    queue.post([&] { order += "late "; }, seconds(50));
    queue.post([&] { order += "a "; });
    queue.post([&] { order += "soon "; }, seconds(10));
    queue.post([&] { order += "b "; });
    // Taken after posting, so the immediate tasks are due whatever the load.
    const auto now = Clock::now();
    // takeDue hands back tasks without running them; the test runs them in the order they are
    // returned.
    for (auto& task : queue.takeDue(now)) task();
    EXPECT_EQ(order, "a b ");
    // soon was posted before now was read, so its 10 s delay ends at most 10 s after now. It ends
    // more than 9 s after now because posting takes far less than a second.
    EXPECT_LE(queue.timeUntilNext(now).value(), seconds(10));
    EXPECT_GT(queue.timeUntilNext(now).value(), seconds(9));
    // Sixty seconds later both delayed tasks are due and come out by due time, soon before late,
    // even though late was posted first.
    for (auto& task : queue.takeDue(now + seconds(60))) task();
    EXPECT_EQ(order, "a b soon late ");
    EXPECT_FALSE(queue.timeUntilNext(now).has_value());
}

TEST(TaskQueueTest, AClosedQueueRefusesAndDropsTasks) {
    TaskQueue queue;
    int ran = 0;
    ASSERT_TRUE(queue.post([&] { ++ran; }));
    queue.close();
    EXPECT_FALSE(queue.post([&] { ++ran; }));
    // The task posted before close is dropped as well, not only the refused one.
    EXPECT_TRUE(queue.takeDue(Clock::now() + milliseconds(1)).empty());
    EXPECT_EQ(ran, 0);
}

TEST(EventLoopTest, TasksPostedFromOtherThreadsRunOnTheLoopUntilQuit) {
    EventLoop loop;
    const auto loopThread = std::this_thread::get_id();
    int ran = 0;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) {
            loop.post([&] {
                EXPECT_EQ(std::this_thread::get_id(), loopThread);
                ++ran;
            });
        }
        // The quit is posted last and delayed, so it follows all 100 tasks.
        loop.post([&] { loop.quit(); }, milliseconds(5));
    });
    loop.run();
    poster.join();
    EXPECT_EQ(ran, 100);
}

TEST(RuntimeThreadsTest, EachThreadRunsItsOwnTasksAndKnowsItself) {
    EXPECT_FALSE(PostTask(TID_IO, [] {}));  // no threads yet
    RuntimeThreads threads;
    EXPECT_TRUE(CurrentlyOn(TID_UI));
    for (ThreadId id : {TID_IO, TID_RENDERER}) {
        SCOPED_TRACE(id);
        bool onIt = false, onUi = true;
        threads.runAndWait(id, [&] {
            onIt = CurrentlyOn(id);
            onUi = CurrentlyOn(TID_UI);
        });
        EXPECT_TRUE(onIt);
        EXPECT_FALSE(onUi);
    }
    // A hop: IO posts back to UI, which runs it inside its loop.
    bool back = false;
    PostTask(TID_IO, [&] {
        PostTask(TID_UI, [&] {
            back = CurrentlyOn(TID_UI);
            threads.quitUi();
        });
    });
    // This returns once the task forwarded through IO calls quitUi.
    threads.runUi();
    EXPECT_TRUE(back);
}

}  // namespace
}  // namespace quillora::runtime
