// Display power: the X server's DPMS timeouts, after which it turns the
// displays off when no input came.
//
// Made and used on the service's thread; it borrows the connection, which
// must outlive it. What the server had before the first change (timeouts,
// on or off) is put back when it goes, as the server's own blanking is, and
// whenever the desktop's own values are to hold again: the service plays
// the power scheme only while it runs and one is chosen.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/error_code.h"
#include "desktop/x11/x_connection.h"

namespace quillora::desktop {

class Dpms {
  public:
    // Null with the reason in `whyNot` when the server has no DPMS or its
    // displays cannot do it.
    static std::unique_ptr<Dpms> create(XConnection& connection, std::string& whyNot);

    // Turns the displays off after `off` without input; zero turns them off
    // never. The standby and suspend timeouts take the same value: displays
    // of today treat the three states alike, and equal timeouts go straight
    // to off, which is the one choice the user made. kBadArguments below
    // zero or beyond the protocol's 65535 seconds, kFailure when the server
    // refused or the connection is gone.
    [[nodiscard]] ErrorCode setOffTimeout(std::chrono::seconds off);

    // Puts back what the server had before the first change since the last
    // restore; nothing when nothing was set.
    void restore();

    // Restores.
    ~Dpms();
    Dpms(const Dpms&) = delete;
    Dpms& operator=(const Dpms&) = delete;

  private:
    // The server's own values before ours.
    struct Found {
        unsigned short standby = 0;
        unsigned short suspend = 0;
        unsigned short off = 0;
        bool enabled = false;
    };

    explicit Dpms(XConnection& connection) : connection_(connection) {}

    XConnection& connection_;
    std::optional<Found> found_;  // set at the first change
};

}  // namespace quillora::desktop
