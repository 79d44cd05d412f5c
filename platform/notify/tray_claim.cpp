/*
 * Keeps the one current holder of the tray icon under the shared lock: claim succeeds when the
 * icon is free or already the caller's, and release clears only the caller's own hold.
 */
#include "platform/notify/tray_claim.h"

namespace quillora::platform::notify {

TrayClaim& TrayClaim::instance() {
    static TrayClaim claim;
    return claim;
}

bool TrayClaim::claim(Holder holder) {
    platform::MutexLock lock(mutex_);
    // A second claim by the current holder succeeds, so docking again needs no release first.
    if (holder_ != Holder::kNone && holder_ != holder) return false;
    holder_ = holder;
    return true;
}

void TrayClaim::release(Holder holder) {
    platform::MutexLock lock(mutex_);
    if (holder_ == holder) holder_ = Holder::kNone;
}

TrayClaim::Holder TrayClaim::holder() const {
    platform::MutexLock lock(mutex_);
    return holder_;
}

}  // namespace quillora::platform::notify
