// Which notification area holds the icon: a panel through the
// StatusNotifierItem, or an X system tray through XEmbed. A panel that
// offers both, as Xfce's does, would otherwise show the icon twice when
// the two come while the program waits for either. The first to claim the
// icon holds it until it lets it go.
//
// A process-wide singleton; any thread calls it (the item's bus thread, the
// docked icon's display thread, the icon's window thread). It owns the one
// lock the two share.
#pragma once

#include "platform/thread_annotations.h"

namespace quillora::platform::notify {

class TrayClaim {
  public:
    enum class Holder { kNone, kStatusNotifierItem, kXembed };

    static TrayClaim& instance();

    // True when the icon was free or is already `holder`'s.
    bool claim(Holder holder);
    // Lets the icon go if `holder` has it; another's claim stays.
    void release(Holder holder);
    Holder holder() const;

  private:
    TrayClaim() = default;

    mutable platform::Mutex mutex_;
    Holder holder_ GUARDED_BY(mutex_) = Holder::kNone;
};

}  // namespace quillora::platform::notify
