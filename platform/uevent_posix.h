// Kernel uevents as they arrive on a NETLINK_KOBJECT_UEVENT socket: a
// header "ACTION@DEVPATH" and then KEY=value fields, each ended by a NUL.
// Messages that udev re-broadcasts begin with "libudev" and carry a binary
// header; they are not the kernel's and are not read here.
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillora::platform {

struct Uevent {
    std::string action;     // ACTION: add, remove, change ...
    std::string devpath;    // DEVPATH
    std::string subsystem;  // SUBSYSTEM, empty when the message names none

    bool operator==(const Uevent&) const = default;
};

// The event that `message` (one datagram, as received) describes; nullopt
// for a udev message or anything that is not a kernel uevent (no
// "ACTION@DEVPATH" header, or fields that contradict it).
std::optional<Uevent> parseUevent(std::string_view message);

}  // namespace quillora::platform
