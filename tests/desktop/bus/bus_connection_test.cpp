#include "desktop/bus/bus_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

TEST(BusConnectionTest, TheWaitWantsADeadlineOnlyWhileACallIsPending) {
    std::string whyNot;
    BusConnection bus = openSessionBus(whyNot);
    ASSERT_TRUE(bus) << whyNot;
    // Once the bus has greeted us, nothing is pending and the wait has no
    // deadline: the service sleeps until something comes.
    EXPECT_TRUE(testing::eventually([&] {
        processBus(bus.get());
        return !busWait(bus.get()).deadline.has_value();
    }));
    EXPECT_GE(busWait(bus.get()).descriptor, 0);

    // A call to a name that exists but never answers (our own connection,
    // which we do not process meanwhile): sd-bus must be called when its
    // time is up, so the wait has a deadline within the call's timeout.
    const char* self = nullptr;
    ASSERT_GE(sd_bus_get_unique_name(bus.get(), &self), 0);
    BusConnection caller = openSessionBus(whyNot);
    ASSERT_TRUE(caller) << whyNot;
    ASSERT_TRUE(testing::eventually([&] {
        processBus(caller.get());
        return !busWait(caller.get()).deadline.has_value();
    }));
    sd_bus_slot* slot = nullptr;
    ASSERT_GE(sd_bus_call_method_async(caller.get(), &slot, self, "/", "org.example.None", "Call",
                                       nullptr, nullptr, ""),
              0);
    const auto before = std::chrono::steady_clock::now();
    const BusWait pending = busWait(caller.get());
    ASSERT_TRUE(pending.deadline.has_value());
    EXPECT_GT(*pending.deadline, before);
    EXPECT_LE(*pending.deadline, before + std::chrono::seconds(11));
    sd_bus_slot_unref(slot);
}

TEST(BusConnectionTest, ProcessingSaysWhenTheBusIsGone) {
    testing::TempFolder folder;
    testing::BackgroundProcess daemon("/usr/bin/dbus-daemon",
                                      {"--session", "--nofork", "--print-address=1"}, {},
                                      folder / "daemon.err");
    const std::optional<std::string> address = daemon.readLine();
    ASSERT_TRUE(address.has_value());
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address->c_str(), 1);
    std::string whyNot;
    BusConnection bus = openSystemBus(whyNot);
    ASSERT_TRUE(bus) << whyNot;
    EXPECT_TRUE(processBus(bus.get()));

    daemon.kill();
    EXPECT_TRUE(testing::eventually([&] { return !processBus(bus.get()); }));
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace quillora::desktop
