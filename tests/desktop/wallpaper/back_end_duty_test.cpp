#include "desktop/wallpaper/back_end_duty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "tests/desktop/bus/bus_thread.h"

namespace quillora::desktop {
namespace {

using namespace std::chrono_literals;

constexpr const char* kService = "org.example.DesktopShell";

class NamedBackEnd final : public DesktopBackEnd {
  public:
    explicit NamedBackEnd(std::string name) : name_(std::move(name)) {}
    std::string_view name() const override { return name_; }
    [[nodiscard]] ErrorCode show(const Wallpaper&) override { return ErrorCode::kSuccess; }

  private:
    const std::string name_;
};

// The duty on the case's private session bus, with a stand-in desktop
// service whose name the test owns and gives up.
class BackEndDutyTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(desktop_.connected()) << "the test needs its session bus"; }

    void own(bool owned) {
        int result = 0;
        desktop_.run([&](sd_bus* bus) {
            result =
                owned ? sd_bus_request_name(bus, kService, 0) : sd_bus_release_name(bus, kService);
        });
        ASSERT_GE(result, 0);
    }

    // `onDesktop`: the desktop's back end was made at start; `makes`: the
    // desktop's back end can be made now.
    std::unique_ptr<BackEndDuty> makeDuty(bool onDesktop, bool makes) {
        BackEndDuty::DesktopService desktop{
            kService, "example desktop", [this, makes](std::string& whyNot) {
                ++attempts_;
                whyNot = "refused";
                return makes ? std::make_unique<NamedBackEnd>("desktop") : nullptr;
            }};
        auto duty = std::make_unique<BackEndDuty>(
            std::make_unique<NamedBackEnd>(onDesktop ? "desktop" : "x11"), onDesktop,
            std::move(desktop));
        duty->onSwitched([this] { ++switched_; });
        return duty;
    }

    // The duty's share of the service's loop, until `done` or a bound.
    static bool runUntil(BackEndDuty& duty, const std::function<bool()>& done) {
        const auto giveUp = Waits::Clock::now() + 10s;
        while (!done()) {
            if (Waits::Clock::now() >= giveUp) return false;
            Waits waits;
            duty.addWaits(waits);
            waits.until(giveUp);
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*waits.deadline - Waits::Clock::now());
            (void)platform::waitForAnyOrInputs(waits.events, waits.inputs, std::max(left, 0ms));
            duty.wake();
        }
        return true;
    }

    testing::BusThread desktop_{testing::sessionBusAddress()};
    int attempts_ = 0;
    int switched_ = 0;
};

// The service came up before the desktop's: whether the desktop's service
// was already there once it was followed or came later, its back end takes
// over, and the wallpaper is shown again; one that still cannot be made
// leaves the stand-in in place and nothing is shown again.
TEST_F(BackEndDutyTest, TheDesktopsBackEndTakesOverWhenItsServiceIsThere) {
    const struct {
        const char* name;
        bool ownedBeforeFollowed;
        bool makes;
        const char* afterwards;
        int switched;
    } cases[] = {
        {"appears later", false, true, "desktop", 1},
        {"came up between the choice and the watch", true, true, "desktop", 1},
        {"appears but its back end cannot be made", false, false, "x11", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        attempts_ = switched_ = 0;
        if (c.ownedBeforeFollowed) own(true);
        auto duty = makeDuty(false, c.makes);
        EXPECT_EQ(duty->name(), "x11");
        if (!c.ownedBeforeFollowed) own(true);
        ASSERT_TRUE(runUntil(*duty, [&] { return attempts_ > 0; }));
        EXPECT_EQ(attempts_, 1);
        EXPECT_EQ(duty->name(), c.afterwards);
        EXPECT_EQ(switched_, c.switched);
        own(false);
    }
}

// A desktop's service that leaves (a shell restarting) keeps its back end,
// and is shown the wallpaper again when it is back; no other is made.
TEST_F(BackEndDutyTest, TheDesktopsBackEndIsKeptWhenItsServiceLeavesAndComesBack) {
    own(true);
    auto duty = makeDuty(true, true);
    own(false);
    own(true);
    ASSERT_TRUE(runUntil(*duty, [&] { return switched_ > 0; }));
    EXPECT_EQ(switched_, 1);
    EXPECT_EQ(duty->name(), "desktop");
    EXPECT_EQ(attempts_, 0);
}

}  // namespace
}  // namespace quillora::desktop
