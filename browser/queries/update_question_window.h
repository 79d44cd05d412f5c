// The way a second configurator reaches this one's update question. A
// configurator whose last window closed while the update checker's install
// question was open stays alive for the answer, but has no window of its own
// for the single-instance check to bring forward, and the question's dialog
// is another program's window. So the configurator keeps a hidden window of
// the class kUpdateQuestionWindowClass; a second configurator that finds no
// window of the first sends it kBringQuestionForward, and the first shows its
// question again instead of the second refusing to start.
//
// UpdateQuestionWindow: one process-wide instance (instance(), kept until
// exit); started and stopped on the UI thread by the update checker's set-up
// and clean-up; the window and its procedure live on a thread of their own,
// so a request is answered while the UI thread is busy.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/window_messages.h"

namespace quillora {

inline constexpr const char* kUpdateQuestionWindowClass = "Quillora Update Question";
// Answered 1 when a question was open and is shown again, else 0.
inline constexpr std::uint32_t kBringQuestionForward = platform::kWmUser + 1;

class UpdateQuestionWindow {
  public:
    static UpdateQuestionWindow& instance();

    UpdateQuestionWindow() = default;
    ~UpdateQuestionWindow() { stop(); }
    UpdateQuestionWindow(const UpdateQuestionWindow&) = delete;
    UpdateQuestionWindow& operator=(const UpdateQuestionWindow&) = delete;

    // Makes the window, whose requests `bringForward` answers (true when it
    // showed a question again; called on the window's thread). A window
    // already made stays as it is. False when it could not be made (another
    // process of the user has one).
    bool start(std::function<bool()> bringForward);
    // Ends the window and its thread; nothing when there is none.
    void stop();

  private:
    std::thread owner_;
    platform::WindowHandle window_ = 0;
};

// From another process of the user: asks the configurator that runs to bring
// its update question forward. True when it had one open and showed it again.
bool bringOtherInstancesQuestionForward();

}  // namespace quillora
