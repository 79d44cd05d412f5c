// Keeps a second configurator from starting. When another process of the
// program runs, its first visible window is brought to the front and given
// the focus; without one, its open update question is shown again (it runs
// on only for the answer); only when it has neither is the "already running"
// box shown (a window that would not come forward is still the user's to
// find).
//
// "Its window": Chromium draws the program's windows, so a window belongs to
// a process when the process named in it (_NET_WM_PID) is that process or
// one it started. "Visible": mapped and on the screen; the player's and
// configurator's windows wait off-screen until their page loaded, and do
// not count until then.
//
// Called once on the main thread, before logging starts: it writes no log.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/desktop_windows.h"

namespace quillora {

// The program's executable name as the process list shows it.
inline constexpr const char* kProgramExecutableName = "Quillora";

// The first visible window, in the order given, that belongs to `processId`
// or to a process it started (`parentOf` gives a process's parent, -1 when
// it has none).
std::optional<std::uint64_t> findVisibleWindowOf(
    int processId, const std::vector<platform::TopLevelWindow>& windows,
    const std::function<int(int)>& parentOf);

// What the check asks of the system; the real one unless a test gives its own.
struct InstanceSystem {
    std::function<int()> findOtherInstance;  // its process id, -1 when none runs
    std::function<std::vector<platform::TopLevelWindow>()> topLevelWindows;
    std::function<int(int)> parentOf;
    std::function<bool(std::uint64_t)> bringWindowForward;
    std::function<bool()> bringQuestionForward;  // true when one was open
    std::function<void()> showAlreadyRunning;

    static InstanceSystem real();
};

// True when another process of the program runs: its window or its update
// question was brought forward or the box was shown, and this process is to
// end with code 0.
bool anotherInstanceRuns(const InstanceSystem& system = InstanceSystem::real());

}  // namespace quillora
