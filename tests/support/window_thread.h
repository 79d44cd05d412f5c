// A window of one class on a thread of its own, which runs the message loop
// while the test thread sends to it, as another program's window would. The
// window lives from construction until stop() or destruction.
//
// Made, stopped and destroyed on the test's thread; the procedure runs on
// the window's thread.
#pragma once

#include <string_view>
#include <thread>

#include "platform/window_messages.h"

namespace quillora::testing {

class WindowThread {
  public:
    // Registers `className` with `procedure` for this process (once per
    // process and class, as on Windows: a later registration keeps the
    // first procedure) and creates the window on the new thread; window()
    // is 0 when it could not be made.
    WindowThread(std::string_view className, platform::WindowProcedure procedure);
    ~WindowThread() { stop(); }
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    platform::WindowHandle window() const { return window_; }

    // Ends the loop, destroys the window and waits for the thread.
    void stop();

  private:
    platform::WindowHandle window_ = 0;
    std::thread owner_;
};

}  // namespace quillora::testing
