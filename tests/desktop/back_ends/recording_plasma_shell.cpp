#include "tests/desktop/back_ends/recording_plasma_shell.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cstdint>

namespace quillora::testing {

RecordingPlasmaShell::RecordingPlasmaShell() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (sd_bus_open_user(&bus_) < 0) return;
    if (sd_bus_add_object(bus_, nullptr, "/PlasmaShell", &RecordingPlasmaShell::onMessage, this) <
            0 ||
        sd_bus_request_name(bus_, "org.kde.plasmashell", 0) < 0) {
        bus_ = sd_bus_flush_close_unref(bus_);
        return;
    }
    thread_ = std::thread([this] { run(); });
}

RecordingPlasmaShell::~RecordingPlasmaShell() {
    if (thread_.joinable()) {
        {
            platform::MutexLock lock(mutex_);
            stopping_ = true;
        }
        const std::uint64_t one = 1;
        (void)::write(wake_.get(), &one, sizeof one);
        thread_.join();
        // Given back before we go, so the next stand-in or a test that
        // wants no shell finds the name free at once.
        sd_bus_release_name(bus_, "org.kde.plasmashell");
    }
    sd_bus_flush_close_unref(bus_);
}

std::vector<std::string> RecordingPlasmaShell::scripts() const {
    platform::MutexLock lock(mutex_);
    return scripts_;
}

void RecordingPlasmaShell::refuseScripts(bool refuse) {
    platform::MutexLock lock(mutex_);
    refuse_ = refuse;
}

void RecordingPlasmaShell::run() {
    for (;;) {
        {
            platform::MutexLock lock(mutex_);
            if (stopping_) return;
        }
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        pollfd fds[2] = {{wake_.get(), POLLIN, 0},
                         {sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}};
        ::poll(fds, 2, -1);
    }
}

int RecordingPlasmaShell::onMessage(sd_bus_message* message, void* self, sd_bus_error* error) {
    if (!sd_bus_message_is_method_call(message, "org.kde.PlasmaShell", "evaluateScript")) return 0;
    auto* shell = static_cast<RecordingPlasmaShell*>(self);
    const char* script = nullptr;
    if (sd_bus_message_read(message, "s", &script) < 0) {
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "evaluateScript takes a string");
    }
    bool refuse = false;
    {
        platform::MutexLock lock(shell->mutex_);
        shell->scripts_.emplace_back(script);
        refuse = shell->refuse_;
    }
    if (refuse) {
        return sd_bus_error_set(error, "org.kde.PlasmaShell.Error", "TypeError: the test says no");
    }
    return sd_bus_reply_method_return(message, "s", "");
}

}  // namespace quillora::testing
