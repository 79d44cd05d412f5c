// Which X window shows which browser. Every page's window is a top-level
// window of Chromium's browser process (_NET_WM_PID) with the launcher's
// WM_CLASS; Chromium creates them in the order the pages are attached, and
// a client's new windows get ever higher ids, so the browsers waiting for a
// window get them in that order: the first to attach the oldest window no
// browser took yet, never a window that appeared before an earlier one's. The launcher's own window
// is the oldest of all and is never taken. Where a window manager placed a window, or what its page
// titled it, says nothing of whose it is.
//
// UI thread only, on the UI thread's display (screen.h); owned by the
// runtime state.
#pragma once

#include <deque>
#include <map>
#include <set>

namespace quillora::runtime {

class PageWindows {
  public:
    // `browserId`'s page attached: it waits for the next page window.
    void expect(int browserId);
    // Hands the page windows of Chromium's (`chromiumPid`) that no browser
    // took yet to the waiting browsers, oldest window to the first to
    // attach; true once `browserId` has its window.
    bool take(int browserId, int chromiumPid);
    // The window `browserId` took; 0 before it took one.
    unsigned long windowOf(int browserId) const;
    // The browser closed: its window goes with it.
    void forget(int browserId);
    // True once `browserId` closed.
    bool closed(int browserId) const { return closed_.count(browserId) != 0; }

  private:
    unsigned long launcher_ = 0;
    std::deque<int> waiting_;  // in the order their pages attached
    std::map<int, unsigned long> windows_;
    std::set<unsigned long> taken_;
    std::set<int> closed_;
};

}  // namespace quillora::runtime
