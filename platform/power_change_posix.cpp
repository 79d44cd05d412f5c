// The power source's change notification: the kernel announces every change
// of a power supply (plugged, unplugged, a battery's charge) as a uevent of
// the power_supply subsystem on a NETLINK_KOBJECT_UEVENT socket, which is
// the descriptor of the event's source (platform/waitable_event_posix.h).
// Anyone may read these broadcasts; no privilege is needed.
#include <linux/netlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "platform/power.h"
#include "platform/thread_annotations.h"
#include "platform/uevent_posix.h"
#include "platform/unique_fd.h"
#include "platform/waitable_event_posix.h"
#include "platform/win32_error.h"

namespace quillora::platform {
namespace {

// The multicast group on which the kernel itself sends its uevents (udev
// re-sends them on another).
constexpr std::uint32_t kKernelUeventGroup = 1;

// Signals the event at the first uevent of a power supply. Only messages
// from the kernel count: another process could send to the group.
class PowerSupplyEventSource : public EventSource {
  public:
    explicit PowerSupplyEventSource(UniqueFd socket) : socket_(std::move(socket)) {}

    int descriptor() const override { return socket_.get(); }

    Outcome check() override {
        MutexLock lock(mutex_);
        while (!signalled_ && !failed_) {
            const std::optional<bool> next = takeOne();
            if (!next) break;
            signalled_ = *next;
        }
        if (signalled_) return Outcome::Signal;
        return failed_ ? Outcome::Failed : Outcome::Nothing;
    }

    Win32Error failureError() const override {
        MutexLock lock(mutex_);
        return error_;
    }

  private:
    // Whether the next queued message is a power supply's; nullopt when
    // nothing is queued (or the socket failed).
    std::optional<bool> takeOne() REQUIRES(mutex_) {
        char buffer[8192];
        sockaddr_nl sender{};
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(socket_.get(), &message, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR) return false;
            // The kernel dropped messages: one of them may have been ours.
            if (errno == ENOBUFS) return true;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                failed_ = true;
                error_ = lastWin32Error();
            }
            return std::nullopt;
        }
        if (sender.nl_pid != 0 || (message.msg_flags & MSG_TRUNC) != 0) return false;
        const auto event = parseUevent({buffer, static_cast<std::size_t>(got)});
        return event && event->subsystem == "power_supply";
    }

    const UniqueFd socket_;
    mutable Mutex mutex_;
    bool signalled_ GUARDED_BY(mutex_) = false;
    bool failed_ GUARDED_BY(mutex_) = false;
    Win32Error error_ GUARDED_BY(mutex_) = kErrorSuccess;
};

}  // namespace

Win32Error notifyPowerSourceChange(WaitableEvent& event) {
    if (!event.isValid()) return kErrorInvalidHandle;
    UniqueFd socket(
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT));
    if (!socket) return lastWin32Error();
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelUeventGroup;
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return lastWin32Error();
    }
    event.reset();
    attachSource(event, std::make_shared<PowerSupplyEventSource>(std::move(socket)));
    return kErrorSuccess;
}

}  // namespace quillora::platform
