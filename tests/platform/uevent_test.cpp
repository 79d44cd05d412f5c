/*
 * Tests parseUevent on kernel uevent messages. Each is a header "action@devpath" followed by
 * NUL-separated KEY=VALUE fields, from which the action, device path and subsystem are kept. Udev
 * re-broadcasts, headers missing a part, and fields that contradict the header are refused as
 * nullopt.
 */
#include "platform/uevent_posix.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace quillora::platform {
namespace {

using namespace std::string_literals;

TEST(UeventTest, KernelMessagesAreReadAndOthersRefused) {
    // Messages are built with the s suffix so that embedded NULs stay inside the string.
    const struct {
        const char* label;
        // The cases show that a missing trailing NUL or SUBSYSTEM field is tolerated, with the
        // subsystem then empty, and that a field without "=" is skipped.
        std::string message;
        // nullopt marks a message that must be refused.
        std::optional<Uevent> expected;
    } cases[] = {
        {"a charger plugged in",
         "change@/devices/LNXSYSTM:00/ACPI0003:00/power_supply/AC\0ACTION=change\0"
         "DEVPATH=/devices/LNXSYSTM:00/ACPI0003:00/power_supply/AC\0SUBSYSTEM=power_supply\0"
         "POWER_SUPPLY_NAME=AC\0POWER_SUPPLY_ONLINE=1\0SEQNUM=4211\0"s,
         Uevent{"change", "/devices/LNXSYSTM:00/ACPI0003:00/power_supply/AC", "power_supply"}},
        {"another subsystem",
         "add@/devices/virtual/net/veth0\0ACTION=add\0DEVPATH=/devices/virtual/net/veth0\0"
         "SUBSYSTEM=net\0INTERFACE=veth0\0SEQNUM=12\0"s,
         Uevent{"add", "/devices/virtual/net/veth0", "net"}},
        {"no trailing NUL", "remove@/devices/x/power_supply/BAT0\0SUBSYSTEM=power_supply"s,
         Uevent{"remove", "/devices/x/power_supply/BAT0", "power_supply"}},
        {"header only", "change@/devices/x"s, Uevent{"change", "/devices/x", ""}},
        {"a field without a value is skipped",
         "change@/devices/x\0NOISE\0SUBSYSTEM=power_supply\0"s,
         Uevent{"change", "/devices/x", "power_supply"}},
        {"a value holding = and @", "change@/devices/x\0SUBSYSTEM=power_supply\0NAME=a=b@c\0"s,
         Uevent{"change", "/devices/x", "power_supply"}},
        // udev's re-broadcast: a binary header after "libudev"; not the kernel's.
        {"libudev message",
         "libudev\0\xfe\xed\xca\xfe\x28\x00\x00\x00ACTION=change\0SUBSYSTEM=power_supply\0"s,
         std::nullopt},
        {"fields that contradict the header",
         "change@/devices/x\0ACTION=add\0SUBSYSTEM=power_supply\0"s, std::nullopt},
        {"another device path in the fields",
         "change@/devices/x\0DEVPATH=/devices/y\0SUBSYSTEM=power_supply\0"s, std::nullopt},
        {"no action", "@/devices/x\0SUBSYSTEM=power_supply\0"s, std::nullopt},
        {"no device path", "change@\0SUBSYSTEM=power_supply\0"s, std::nullopt},
        {"no header", "SUBSYSTEM=power_supply\0ACTION=change\0"s, std::nullopt},
        {"garbage", "\x01\x02\x03\xff garbage"s, std::nullopt},
        {"empty", ""s, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The whole Uevent is compared, so unrelated fields such as SEQNUM must not change the
        // result.
        EXPECT_EQ(parseUevent(c.message), c.expected);
    }
}

}  // namespace
}  // namespace quillora::platform
