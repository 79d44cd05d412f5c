#include "tests/desktop/back_ends/recording_plasma_shell.h"

namespace quillora::testing {
namespace {

constexpr const char* kName = "org.kde.plasmashell";

}  // namespace

RecordingPlasmaShell::RecordingPlasmaShell() : bus_(sessionBusAddress()) {
    bus_.run([this](sd_bus* bus) {
        started_ = sd_bus_add_object(bus, &object_, "/PlasmaShell",
                                     &RecordingPlasmaShell::onMessage, this) >= 0 &&
                   sd_bus_request_name(bus, kName, 0) >= 0;
    });
}

RecordingPlasmaShell::~RecordingPlasmaShell() {
    bus_.run([this](sd_bus* bus) {
        // Given back before we go, so the next stand-in or a test that
        // wants no shell finds the name free at once.
        (void)sd_bus_release_name(bus, kName);
        sd_bus_slot_unref(object_);
    });
}

std::vector<std::string> RecordingPlasmaShell::scripts() const {
    platform::MutexLock lock(mutex_);
    return scripts_;
}

void RecordingPlasmaShell::refuseScripts(bool refuse) {
    platform::MutexLock lock(mutex_);
    refuse_ = refuse;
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
