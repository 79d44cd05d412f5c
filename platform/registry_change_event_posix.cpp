// The change notification: inotify on the hive's folder says when the hive
// file or its write counts were replaced; the watched key's write count and
// values are then compared with what they were when the event was armed. The
// count is what sees a write that stored the same data again, or one undone
// before we looked; the values see a hive file changed by other means.
// Watching the folder rather than the files is what makes this work across
// writers, which replace the files (a new inode each time) instead of writing
// into them.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/hive/hive_cache.h"
#include "platform/hive/hive_location.h"
#include "platform/hive/key_write_counts.h"
#include "platform/hive/unique_fd.h"
#include "platform/registry.h"
#include "platform/win32_error.h"

namespace quillora::platform {
namespace {

using hive::HiveCache;
using hive::HiveLocation;
using hive::HiveValue;

constexpr std::uint32_t kWatchedEvents = IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_ONLYDIR;

// The key's values now; nullopt when the key does not exist. An empty
// optional<...> inside says the hive could not be read, which tells nothing
// about the key.
std::optional<std::optional<std::vector<HiveValue>>> valuesNow(const HiveLocation& location,
                                                               std::u16string_view path) {
    const hive::HiveSnapshot snapshot = HiveCache::instance().load(location);
    if (snapshot.error != kErrorSuccess) return std::nullopt;
    const hive::HiveKey* key = snapshot.hive->findKey(path);
    if (key == nullptr) return std::optional<std::vector<HiveValue>>();
    return std::optional<std::vector<HiveValue>>(key->values);
}

}  // namespace

// Everything an event knows; owned by its RegistryChangeEvent and used on the
// thread that owns that.
struct RegistryChangeEvent::State {
    hive::UniqueFd inotify;
    int watch = -1;
    HiveLocation location;
    std::u16string keyPath;
    std::optional<std::vector<HiveValue>> armedValues;  // nullopt: the key did not exist
    std::uint64_t armedWrites = 0;
    bool armed = false;
    bool signalled = false;
    bool failed = false;

    // Reads what inotify has queued; compares the key when its hive file was
    // among the names.
    void takeEvents();
};

void RegistryChangeEvent::State::takeEvents() {
    alignas(inotify_event) char buffer[4096];
    bool hiveTouched = false;
    for (;;) {
        const ssize_t got = ::read(inotify.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EAGAIN: nothing more queued
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) hiveTouched = true;
            if (event->wd != watch) continue;
            if (event->mask & IN_IGNORED) failed = true;  // the folder is gone
            if (event->len > 0 && (location.fileName == event->name ||
                                   hive::keyWriteCountsFileName(location) == event->name)) {
                hiveTouched = true;
            }
        }
    }
    if (!hiveTouched || signalled) return;
    if (hive::keyWriteCount(location, keyPath) != armedWrites) {
        signalled = true;
        return;
    }
    const auto now = valuesNow(location, keyPath);
    if (now && *now != armedValues) signalled = true;
}

RegistryChangeEvent::RegistryChangeEvent() : state_(std::make_unique<State>()) {}
RegistryChangeEvent::~RegistryChangeEvent() = default;
RegistryChangeEvent::RegistryChangeEvent(RegistryChangeEvent&&) noexcept = default;
RegistryChangeEvent& RegistryChangeEvent::operator=(RegistryChangeEvent&&) noexcept = default;

RegistryChangeEvent::WaitResult RegistryChangeEvent::wait(
    std::optional<std::chrono::milliseconds> timeout) {
    using Clock = std::chrono::steady_clock;
    if (!state_ || !state_->armed) return WaitResult::Failed;
    const auto deadline = Clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    for (;;) {
        if (state_->signalled) return WaitResult::Signalled;
        if (state_->failed) return WaitResult::Failed;
        int pollTimeout = -1;
        if (timeout) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            pollTimeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        }
        pollfd descriptor{state_->inotify.get(), POLLIN, 0};
        const int ready = ::poll(&descriptor, 1, pollTimeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return WaitResult::Failed;
        if (ready == 0) return WaitResult::TimedOut;
        state_->takeEvents();
    }
}

int RegistryChangeEvent::pollDescriptor() const { return state_ ? state_->inotify.get() : -1; }

Win32Error regNotifyChangeKeyValue(const RegistryKey& key, RegistryChangeEvent& event) {
    if (!key.isOpen()) return kErrorInvalidHandle;
    if ((key.access() & kKeyNotify) != kKeyNotify) return kErrorAccessDenied;
    if (!event.state_) event.state_ = std::make_unique<RegistryChangeEvent::State>();
    RegistryChangeEvent::State& state = *event.state_;
    if (!state.inotify) {
        state.inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!state.inotify) return lastWin32Error();
    }
    state.armed = false;
    state.location = hive::hiveLocationIn(key.hive(), key.hiveFolder());
    state.keyPath = key.path();
    // Watch first, then take the values and the count: a change landing in
    // between is still seen, as a difference at the next event.
    const int watch =
        ::inotify_add_watch(state.inotify.get(), state.location.folder.c_str(), kWatchedEvents);
    if (watch < 0) return lastWin32Error();
    if (state.watch >= 0 && state.watch != watch)
        ::inotify_rm_watch(state.inotify.get(), state.watch);
    state.watch = watch;
    const auto values = valuesNow(state.location, state.keyPath);
    if (!values) return kErrorBadDatabase;
    state.armedValues = *values;
    state.armedWrites = hive::keyWriteCount(state.location, state.keyPath);
    state.signalled = false;
    state.failed = false;
    state.armed = true;
    return kErrorSuccess;
}

}  // namespace quillora::platform
