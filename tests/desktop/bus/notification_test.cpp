/*
 * Tests showNotification against a recording notification server on the case's session bus.
 * RecordingNotifications registers a handler on /org/freedesktop/Notifications and takes the
 * Notifications name from a BusThread, so its callback answers while the test's thread waits in
 * showNotification. Each Notify is recorded under a mutex as
 * application|icon|desktop-entry|summary|body and answered with an id. Without a server, the call
 * must report failure.
 */
#include "desktop/bus/notification.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "desktop/bus/bus_connection.h"
#include "platform/thread_annotations.h"
#include "tests/desktop/bus/bus_thread.h"

namespace quillora::desktop {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";

// A notification server on the case's bus that records each Notify as
// "application|icon|desktop-entry hint|summary|body".
class RecordingNotifications {
  public:
    RecordingNotifications() : bus_(testing::sessionBusAddress()) {
        bus_.run([this](sd_bus* bus) {
            // Runs on the bus thread; started_ is written there and read only after run() returns,
            // which waits for it.
            started_ = sd_bus_add_object(bus, &slot_, "/org/freedesktop/Notifications",
                                         &RecordingNotifications::onMessage, this) >= 0 &&
                       sd_bus_request_name(bus, kName, 0) >= 0;
        });
    }
    ~RecordingNotifications() {
        // The slot is dropped on the bus thread, which owns the connection, while that thread
        // still runs.
        bus_.run([this](sd_bus*) { sd_bus_slot_unref(slot_); });
    }

    bool started() const { return started_; }
    std::vector<std::string> calls() const {
        platform::MutexLock lock(mutex_);
        return calls_;
    }

  private:
    static int onMessage(sd_bus_message* message, void* self, sd_bus_error*) {
        // Returning 0 marks the message unhandled, so sd-bus goes on with its own handling.
        if (!sd_bus_message_is_method_call(message, kName, "Notify")) return 0;
        const char* application = nullptr;
        std::uint32_t replaces = 0;
        const char* icon = nullptr;
        const char* summary = nullptr;
        const char* body = nullptr;
        std::string entry;
        // Notify's arguments come in this order: app_name, replaces_id, app_icon, summary, body.
        // The actions array is skipped, then the hints dict is searched.
        if (sd_bus_message_read(message, "susss", &application, &replaces, &icon, &summary, &body) <
                0 ||
            sd_bus_message_skip(message, "as") < 0 || readDesktopEntry(message, entry) < 0) {
            // A negative return makes sd-bus answer the call with an error derived from EINVAL.
            return -EINVAL;
        }
        auto* server = static_cast<RecordingNotifications*>(self);
        {
            platform::MutexLock lock(server->mutex_);
            server->calls_.push_back(std::string(application) + "|" + icon + "|" + entry + "|" +
                                     summary + "|" + body);
        }
        return sd_bus_reply_method_return(message, "u", 7u);
    }

    // The hints (a{sv}), of which only "desktop-entry" is kept.
    static int readDesktopEntry(sd_bus_message* message, std::string& entry) {
        // r holds the last sd-bus result. It is positive while an entry was entered and 0 when the
        // array has no more entries, which ends the loop. It is negative on an error, which also
        // ends the loop.
        int r = sd_bus_message_enter_container(message, 'a', "{sv}");
        while (r > 0 && (r = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
            const char* key = nullptr;
            const char* value = nullptr;
            r = sd_bus_message_read(message, "s", &key);
            if (r >= 0 && std::string_view(key) == "desktop-entry") {
                // The variant is read as a string only for this key; a desktop-entry of another
                // type makes r negative, and the call fails.
                r = sd_bus_message_read(message, "v", "s", &value);
                if (r >= 0) entry = value;
            } else if (r >= 0) {
                r = sd_bus_message_skip(message, "v");
            }
            if (r >= 0) r = sd_bus_message_exit_container(message);
        }
        // Leaves the array only when every entry went well; otherwise the error is passed up.
        return r < 0 ? r : sd_bus_message_exit_container(message);
    }

    mutable platform::Mutex mutex_;
    std::vector<std::string> calls_ GUARDED_BY(mutex_);
    bool started_ = false;
    sd_bus_slot* slot_ = nullptr;
    // Declared last so it is destroyed first, after the destructor body; its thread stops before
    // mutex_ and calls_ go.
    testing::BusThread bus_;
};

class NotificationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        bus_ = openSessionBus(whyNot);
        ASSERT_TRUE(bus_) << whyNot;
    }
    BusConnection bus_;
};

// With the program's icon and desktop entry, as the assistant's balloons, so
// the server shows the notice as the program's own.
TEST_F(NotificationTest, ReachesTheNotificationServerWithTheProgramsIconAndEntry) {
    RecordingNotifications server;
    ASSERT_TRUE(server.started());
    EXPECT_TRUE(showNotification(bus_.get(), "The session is not locked", "No locker found"));
    // The record shows what showNotification sent: Quillora as application, and quillora as both
    // icon and desktop-entry hint.
    EXPECT_EQ(server.calls(), (std::vector<std::string>{
                                  "Quillora|quillora|quillora|The session is not locked|No locker "
                                  "found"}));
}

TEST_F(NotificationTest, WithoutAServerItIsNotShown) {
    // No server owns the name here, so the call fails and showNotification returns false.
    EXPECT_FALSE(showNotification(bus_.get(), "The session is not locked", "No locker found"));
}

}  // namespace
}  // namespace quillora::desktop
