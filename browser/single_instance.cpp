#include "browser/single_instance.h"

#include "browser/queries/update_question_window.h"
#include "common/processes.h"
#include "platform/message_box.h"
#include "platform/processes.h"
#include "resources/browser_strings.h"

namespace quillora {
namespace {

// Deeper than any chain of processes the program starts.
constexpr int kMaxAncestors = 32;

bool startedBy(int process, int ancestor, const std::function<int(int)>& parentOf) {
    for (int depth = 0; depth < kMaxAncestors && process > 0; ++depth) {
        if (process == ancestor) return true;
        process = parentOf(process);
    }
    return false;
}

}  // namespace

std::optional<std::uint64_t> findVisibleWindowOf(
    int processId, const std::vector<platform::TopLevelWindow>& windows,
    const std::function<int(int)>& parentOf) {
    for (const auto& window : windows) {
        if (window.visible && window.processId > 0 &&
            startedBy(window.processId, processId, parentOf)) {
            return window.id;
        }
    }
    return std::nullopt;
}

InstanceSystem InstanceSystem::real() {
    return {
        [] { return findProcessByName(kProgramExecutableName); },
        platform::topLevelWindows,
        platform::parentProcessId,
        platform::bringWindowForward,
        bringOtherInstancesQuestionForward,
        [] {
            platform::showMessageBox(browserString(text_id::kAlreadyRunningCaption),
                                     browserString(text_id::kAlreadyRunningText),
                                     platform::MessageBoxIcon::Warning);
        },
    };
}

bool anotherInstanceRuns(const InstanceSystem& system) {
    const int other = system.findOtherInstance();
    if (other < 0) return false;
    if (const auto window = findVisibleWindowOf(other, system.topLevelWindows(), system.parentOf)) {
        // A window manager may refuse the focus; the window is there all the same.
        (void)system.bringWindowForward(*window);
        return true;
    }
    // Its question's dialog is another program's window, which names no
    // process: the instance is asked to show it again instead.
    if (system.bringQuestionForward()) return true;
    system.showAlreadyRunning();
    return true;
}

}  // namespace quillora
