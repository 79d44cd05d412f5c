/*
 * Runs a window of a given class on a thread of its own. The constructor registers the class with
 * the caller's procedure wrapped so that it also reacts to a private quit message. It then starts
 * the thread that creates the window and pumps messages, and blocks until the handle is known.
 * stop() posts the quit message and joins, so the window is destroyed on the thread that created
 * it.
 */
#include "tests/support/window_thread.h"

#include <future>
#include <string>

namespace quillora::testing {
namespace {

// Asks the window's thread to leave its loop; a registered number, so it
// never meets a message of the procedure's own.
std::uint32_t quitMessage() {
    // The function-local static is registered on first use and initialised thread-safely, since
    // both the test thread and the window's thread call this.
    static const std::uint32_t message = platform::registerWindowMessage("QuilloraTestWindowQuit");
    return message;
}

}  // namespace

WindowThread::WindowThread(std::string_view className, platform::WindowProcedure procedure) {
    (void)platform::registerWindowClass(
        className,
        [procedure = std::move(procedure)](platform::WindowHandle window, std::uint32_t message,
                                           std::uintptr_t wParam,
                                           std::intptr_t lParam) -> std::intptr_t {
            if (message != quitMessage()) return procedure(window, message, wParam, lParam);
            platform::postQuitMessage(0);
            return 0;
        });
    std::promise<platform::WindowHandle> created;
    // `created` lives on the constructor's stack; the get() below keeps the constructor waiting
    // until set_value has run.
    owner_ = std::thread([&created, className = std::string(className)] {
        platform::WindowHandle window = 0;
        (void)platform::createWindow(className, window);
        created.set_value(window);
        // With no window there is nothing to post the quit message to, so the thread ends here and
        // stop() only joins it.
        if (window == 0) return;
        platform::Message message;
        while (platform::getMessage(message)) platform::dispatchMessage(message);
        (void)platform::destroyWindow(window);
    });
    window_ = created.get_future().get();
}

void WindowThread::stop() {
    if (!owner_.joinable()) return;
    if (window_ != 0) (void)platform::postMessage(window_, quitMessage(), 0, 0);
    owner_.join();
}

}  // namespace quillora::testing
