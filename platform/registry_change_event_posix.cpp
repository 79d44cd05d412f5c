// The change notification: inotify on the hive's folder says when the hive
// file or its write counts were replaced; the watched key's write count and
// values are then compared with what they were when the notification was
// armed. The count is what sees a write that stored the same data again, or
// one undone before we looked; the values see a hive file changed by other
// means. Watching the folder rather than the files is what makes this work
// across writers, which replace the files (a new inode each time) instead of
// writing into them. The comparison runs in the thread that waits on the
// event, as a source of that event (platform/waitable_event_posix.h).
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/hive/hive_cache.h"
#include "platform/hive/hive_location.h"
#include "platform/hive/key_write_counts.h"
#include "platform/registry.h"
#include "platform/thread_annotations.h"
#include "platform/unique_fd.h"
#include "platform/waitable_event_posix.h"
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

// One armed notification: made by regNotifyChangeKeyValue, owned by the
// event it signals; the threads waiting on that event ask it in turn.
class KeyChangeSource : public EventSource {
  public:
    KeyChangeSource(UniqueFd inotify, HiveLocation location, std::u16string keyPath)
        : inotify_(std::move(inotify)),
          location_(std::move(location)),
          keyPath_(std::move(keyPath)) {}

    // Watches first, then takes the values and the count: a change landing
    // in between is still seen, as a difference at the next event.
    Win32Error arm() {
        MutexLock lock(mutex_);
        watch_ = ::inotify_add_watch(inotify_.get(), location_.folder.c_str(), kWatchedEvents);
        if (watch_ < 0) return lastWin32Error();
        const auto values = valuesNow(location_, keyPath_);
        if (!values) return kErrorBadDatabase;
        armedValues_ = *values;
        armedWrites_ = hive::keyWriteCount(location_, keyPath_);
        return kErrorSuccess;
    }

    int descriptor() const override { return inotify_.get(); }

    Outcome check() override {
        MutexLock lock(mutex_);
        if (!signalled_ && takeEvents()) signalled_ = keyChanged();
        if (signalled_) return Outcome::Signal;
        return failed_ ? Outcome::Failed : Outcome::Nothing;
    }

    Win32Error failureError() const override { return kErrorGenFailure; }

  private:
    // Reads what inotify has queued; true when the hive file was among the
    // names (or events were lost).
    bool takeEvents() REQUIRES(mutex_);
    bool keyChanged() REQUIRES(mutex_);

    const UniqueFd inotify_;
    const HiveLocation location_;
    const std::u16string keyPath_;

    Mutex mutex_;
    int watch_ GUARDED_BY(mutex_) = -1;
    std::optional<std::vector<HiveValue>> armedValues_ GUARDED_BY(mutex_);  // nullopt: no key
    std::uint64_t armedWrites_ GUARDED_BY(mutex_) = 0;
    bool signalled_ GUARDED_BY(mutex_) = false;
    bool failed_ GUARDED_BY(mutex_) = false;
};

bool KeyChangeSource::takeEvents() {
    alignas(inotify_event) char buffer[4096];
    bool hiveTouched = false;
    for (;;) {
        const ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EAGAIN: nothing more queued
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) hiveTouched = true;
            if (event->wd != watch_) continue;
            if (event->mask & IN_IGNORED) failed_ = true;  // the folder is gone
            if (event->len > 0 && (location_.fileName == event->name ||
                                   hive::keyWriteCountsFileName(location_) == event->name)) {
                hiveTouched = true;
            }
        }
    }
    return hiveTouched;
}

bool KeyChangeSource::keyChanged() {
    if (hive::keyWriteCount(location_, keyPath_) != armedWrites_) return true;
    const auto now = valuesNow(location_, keyPath_);
    return now && *now != armedValues_;
}

}  // namespace

Win32Error regNotifyChangeKeyValue(const RegistryKey& key, WaitableEvent& event) {
    if (!key.isOpen()) return kErrorInvalidHandle;
    if ((key.access() & kKeyNotify) != kKeyNotify) return kErrorAccessDenied;
    if (!event.isValid()) return kErrorInvalidHandle;
    UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify) return lastWin32Error();
    auto source = std::make_shared<KeyChangeSource>(
        std::move(inotify), hive::hiveLocationIn(key.hive(), key.hiveFolder()), key.path());
    if (const Win32Error error = source->arm(); error != kErrorSuccess) return error;
    event.reset();
    attachSource(event, std::move(source));
    return kErrorSuccess;
}

}  // namespace quillora::platform
