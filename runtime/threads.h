// The runtime's threads and posting tasks to them.
//
// UI: the thread that calls Initialize and RunMessageLoop (the caller's main
// thread); every client and application callback of the browser side runs
// there. IO: the runtime's own thread; all DevTools protocol traffic and the
// local-host handlers run there. RENDERER: the runtime's own thread that
// stands in for a render process's main thread; render-side handlers and page
// bindings run there.
//
// The free functions may be called from any thread. The thread set is owned
// by the runtime (started by Initialize, stopped by Shutdown); tests start
// their own RuntimeThreads.
#pragma once

#include "runtime/event_loop.h"

#include <cassert>
#include <chrono>
#include <memory>
#include <thread>

namespace quillora::runtime {

enum ThreadId { TID_UI, TID_IO, TID_RENDERER };

// False when the thread does not run (before Initialize or after Shutdown);
// the task is then dropped.
bool PostTask(ThreadId thread, Task task);
bool PostDelayedTask(ThreadId thread, Task task, std::int64_t delayMs);
bool CurrentlyOn(ThreadId thread);

// Checks, in debug builds, that a method documented for one of the runtime's
// threads runs there.
#define DCHECK_CURRENTLY_ON(thread) assert(::quillora::runtime::CurrentlyOn(thread))

// The three loops; IO and RENDERER get threads of their own, UI is the
// calling thread. Created and destroyed on the UI thread.
class RuntimeThreads {
  public:
    RuntimeThreads();   // marks the calling thread as UI, starts IO and RENDERER
    ~RuntimeThreads();  // stops IO and RENDERER and waits for them
    RuntimeThreads(const RuntimeThreads&) = delete;
    RuntimeThreads& operator=(const RuntimeThreads&) = delete;

    EventLoop& loop(ThreadId thread) { return loops_[thread]; }
    // Runs the UI loop on the calling (UI) thread until quitUi.
    void runUi() { loops_[TID_UI].run(); }
    void quitUi() { loops_[TID_UI].quit(); }
    // Runs `task` on `thread` and waits for it; never call it for the
    // current thread.
    void runAndWait(ThreadId thread, Task task);

  private:
    EventLoop loops_[3];
    std::thread io_;
    std::thread renderer_;
};

}  // namespace quillora::runtime
