/*
 * Tasks posted from another thread run on the thread that called run until quit ends the loop.
 * Each named runtime thread runs only its own tasks and recognises itself through CurrentlyOn.
 */
#include "runtime/event_loop.h"
#include "runtime/threads.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillora::runtime {
namespace {

using std::chrono::milliseconds;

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
        // The quit waits 5 ms and is posted after all 100 tasks, so ran reaching 100 shows that
        // every earlier task ran before it.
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
    // runUi returns only after quitUi, which is called from the task the IO thread forwarded to
    // UI.
    threads.runUi();
    EXPECT_TRUE(back);
}

}  // namespace
}  // namespace quillora::runtime
