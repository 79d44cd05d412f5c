/*
 * Keeps the browser client alive while a found update waits for its answer: each checker callback
 * first hops to the UI thread, then takes or drops a strong reference to the client together with
 * its keep-alive token, and the closing of the last window decides whether later finds still
 * count.
 */
#include "browser/queries/update_hold.h"

#include "runtime/threads.h"

#include <utility>

namespace quillora {

UpdateHold& UpdateHold::instance() {
    static UpdateHold hold;
    return hold;
}

void UpdateHold::setClient(std::weak_ptr<KeepAliveClient> client) { client_ = std::move(client); }

bool UpdateHold::postedToUi(void (UpdateHold::*method)()) {
    if (runtime::CurrentlyOn(runtime::TID_UI)) return false;
    // Captures this as a raw pointer, so the instance must still exist when the task runs; there
    // the call re-enters, finds itself on the UI thread and proceeds.
    runtime::PostTask(runtime::TID_UI, [this, method] { (this->*method)(); });
    return true;
}

void UpdateHold::onUpdateFound() {
    if (postedToUi(&UpdateHold::onUpdateFound)) return;
    // After the last window closed with nothing held, a late find takes no token, so the program
    // can still end.
    if (windowsClosed_) return;
    hold_ = client_.lock();
    if (hold_) hold_->addKeepAlive(kUpdateKeepAliveName);
}

void UpdateHold::onUpdateReleased() {
    if (postedToUi(&UpdateHold::onUpdateReleased)) return;
    if (!hold_) return;
    hold_->releaseKeepAlive(kUpdateKeepAliveName);
    hold_.reset();
}

bool UpdateHold::onWindowsClosed() {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // With an update held the checks go on, so nothing is marked and the caller cancels nothing.
    if (hold_) return false;
    windowsClosed_ = true;
    return true;
}

void UpdateHold::onShutdownRequest() {
    if (postedToUi(&UpdateHold::onShutdownRequest)) return;
    if (!hold_) return;
    // Clears hold_ before calling out, so a release or a repeated shutdown arriving meanwhile
    // finds nothing to release again.
    const auto client = std::exchange(hold_, nullptr);
    client->releaseKeepAlive(kUpdateKeepAliveName);
    client->closeAllBrowsers(true);
}

}  // namespace quillora
