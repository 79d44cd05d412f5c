#include "browser/queries/update_question_window.h"

#include <future>
#include <memory>
#include <string>
#include <utility>

#include "platform/thread_annotations.h"
#include "platform/thread_start.h"

namespace quillora {
namespace {

namespace p = platform;

// Asks the window's thread to leave its loop. Only the process itself posts
// it: a message from another process is sent, never posted.
constexpr std::uint32_t kEndLoop = p::kWmUser + 2;

// What answers a request. A class is registered once per process and one
// window of it exists per user, so one answerer at a time is all there is.
struct Answerer {
    p::Mutex mutex;
    std::function<bool()> bringForward GUARDED_BY(mutex);
};

Answerer& answerer() {
    static Answerer instance;
    return instance;
}

std::intptr_t procedure(p::WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t) {
    if (message == kEndLoop) {
        p::postQuitMessage(0);
        return 0;
    }
    if (message != kBringQuestionForward) return 0;
    std::function<bool()> bringForward;
    {
        p::MutexLock lock(answerer().mutex);
        bringForward = answerer().bringForward;
    }
    return bringForward && bringForward() ? 1 : 0;
}

}  // namespace

UpdateQuestionWindow& UpdateQuestionWindow::instance() {
    // Never destroyed: at exit the window module it would talk to may be gone
    // already; the checker's clean-up stops it before.
    static auto* window = new UpdateQuestionWindow();
    return *window;
}

bool UpdateQuestionWindow::start(std::function<bool()> bringForward) {
    if (owner_.joinable()) return true;
    // Registered again at every start; the process keeps the first, which is
    // this same procedure.
    (void)p::registerWindowClass(kUpdateQuestionWindowClass, procedure);
    // Shared, so the promise outlives the thread's last touch of it.
    auto created = std::make_shared<std::promise<p::WindowHandle>>();
    owner_ = p::startThread([created] {
        p::WindowHandle window = 0;
        (void)p::createWindow(kUpdateQuestionWindowClass, window);
        created->set_value(window);
        if (window == 0) return;
        p::Message message;
        while (p::getMessage(message)) p::dispatchMessage(message);
        (void)p::destroyWindow(window);
    });
    window_ = created->get_future().get();
    if (window_ == 0) {
        owner_.join();
        return false;
    }
    // Set once the window is ours, so a window that could not be made takes
    // nothing from the one that answers; a request in between is answered 0.
    p::MutexLock lock(answerer().mutex);
    answerer().bringForward = std::move(bringForward);
    return true;
}

void UpdateQuestionWindow::stop() {
    if (!owner_.joinable()) return;
    (void)p::postMessage(window_, kEndLoop, 0, 0);
    owner_.join();
    window_ = 0;
    p::MutexLock lock(answerer().mutex);
    answerer().bringForward = nullptr;
}

bool bringOtherInstancesQuestionForward() {
    p::WindowHandle window = 0;
    if (p::findWindow(kUpdateQuestionWindowClass, window) != p::kErrorSuccess) return false;
    std::intptr_t shown = 0;
    return p::sendMessage(window, kBringQuestionForward, 0, 0, shown) == p::kErrorSuccess &&
           shown == 1;
}

}  // namespace quillora
