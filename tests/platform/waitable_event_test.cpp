/*
 * Tests WaitableEvent, which has manual-reset and auto-reset modes, and the waitForAny family of
 * waits. A wait returns a WaitResult holding an outcome, the index of what ended it and an error
 * code. The second fixture also waits on file descriptors. In those waits each descriptor's index
 * follows the events, so input i among n events reports n + i. Tests that depend on timing give
 * what must happen a long deadline and what must not happen a short one.
 */
#include "platform/waitable_event.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32_error.h"
#include "tests/support/background_process.h"

namespace quillora::platform {
namespace {

using namespace std::chrono_literals;
using Mode = WaitableEvent::ResetMode;
using Outcome = WaitResult::Outcome;

// Long enough never to fail on a slow machine, only ever waited in full when
// the code is broken.
constexpr auto kArrives = 10s;
// How long something that must not happen is given to happen anyway.
constexpr auto kNotArriving = 150ms;

struct ModeCase {
    const char* name;
    Mode mode;
    bool staysSignalled;  // after releasing a waiter
};
// Mode-driven tests run once per row; staysSignalled is the one behavioural difference between the
// two modes.
constexpr ModeCase kModes[] = {
    {"manual reset", Mode::Manual, true},
    {"auto reset", Mode::Automatic, false},
};

// Waits on a single event and keeps only the outcome; a 0ms timeout polls without blocking.
Outcome waitOn(WaitableEvent& event, std::chrono::milliseconds timeout) {
    return waitForAny({&event}, timeout).outcome;
}

TEST(WaitableEventTest, AManualEventStaysSignalledAnAutomaticOneReleasesOneWait) {
    for (const auto& c : kModes) {
        SCOPED_TRACE(c.name);
        WaitableEvent event(c.mode);
        ASSERT_TRUE(event.isValid());
        EXPECT_EQ(waitOn(event, 0ms), Outcome::TimedOut) << "not signalled when made";
        event.set();
        event.set();  // setting twice is still one signal
        EXPECT_EQ(waitOn(event, 0ms), Outcome::Signalled);
        // The previous successful wait consumed the automatic event, so a second poll times out; a
        // manual event stays signalled.
        EXPECT_EQ(waitOn(event, 0ms), c.staysSignalled ? Outcome::Signalled : Outcome::TimedOut);
        event.set();
        event.reset();
        EXPECT_EQ(waitOn(event, 0ms), Outcome::TimedOut) << "reset";

        WaitableEvent initially(c.mode, true);
        EXPECT_EQ(waitOn(initially, 0ms), Outcome::Signalled) << "made signalled";
    }
}

// WaitForMultipleObjects answers the lowest signalled index, and takes only
// that one: a second auto-reset event signalled at the same time stays so.
TEST(WaitableEventTest, WaitForAnyAnswersTheLowestSignalledEvent) {
    const struct {
        const char* name;
        std::vector<std::size_t> set;
        Outcome outcome;
        std::size_t index;
    } cases[] = {
        {"none", {}, Outcome::TimedOut, 0},           {"the first", {0}, Outcome::Signalled, 0},
        {"the last", {3}, Outcome::Signalled, 3},     {"two", {2, 1}, Outcome::Signalled, 1},
        {"all", {3, 2, 1, 0}, Outcome::Signalled, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Auto and manual events alternate, so picking the lowest index is checked across both
        // modes. Fresh events for each case keep one case's signals from leaking into the next.
        WaitableEvent a(Mode::Automatic), b(Mode::Manual), d(Mode::Automatic), e(Mode::Manual);
        const std::array<WaitableEvent*, 4> events = {&a, &b, &d, &e};
        for (std::size_t i : c.set) events[i]->set();
        const WaitResult result = waitForAny(events, kNotArriving);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == Outcome::Signalled) {
            EXPECT_EQ(result.index, c.index);
        }
        // Every signalled event other than the reported one is polled again, which proves the wait
        // consumed at most the winner. In the "all" case index 0 is taken, while the auto-reset d
        // at index 2 still reports signalled.
        for (std::size_t i : c.set) {
            if (i == c.index) continue;
            EXPECT_EQ(waitOn(*events[i], 0ms), Outcome::Signalled) << "event " << i << " untouched";
        }
    }
}

TEST(WaitableEventTest, ASetFromAnotherThreadEndsAnEndlessWait) {
    for (const auto& c : kModes) {
        SCOPED_TRACE(c.name);
        WaitableEvent stop(Mode::Manual), work(c.mode);
        // The setter sleeps 20ms so the main thread is most likely already blocked when work is
        // set. stop is never set, so index 1 must be reported.
        std::thread setter([&] {
            std::this_thread::sleep_for(20ms);
            work.set();
        });
        // There is no timeout argument, so only the set from the other thread can end this wait.
        const WaitResult result = waitForAny({&stop, &work});
        setter.join();
        EXPECT_EQ(result.outcome, Outcome::Signalled);
        EXPECT_EQ(result.index, 1u);
    }
}

// One set of an auto-reset event releases one of the threads waiting on it;
// a manual-reset event releases them all.
TEST(WaitableEventTest, OneSetReleasesOneWaiterOfAnAutomaticEventAndAllOfAManualOne) {
    for (const auto& c : kModes) {
        SCOPED_TRACE(c.name);
        WaitableEvent event(c.mode);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i) {
            // Each waiter captures event and released by reference; both outlive the threads
            // because every thread is joined before the iteration ends.
            waiters.emplace_back([&] {
                if (waitOn(event, kArrives) == Outcome::Signalled) ++released;
            });
        }
        event.set();
        const int expected = c.staysSignalled ? 2 : 1;
        EXPECT_TRUE(quillora::testing::eventually([&] { return released.load() >= expected; }));
        // Once the expected count has arrived, this pause gives a wrongly released second waiter
        // of an automatic event time to show up before the exact check.
        std::this_thread::sleep_for(kNotArriving);
        EXPECT_EQ(released.load(), expected);
        event.set();  // lets the other waiter of the automatic event go
        for (auto& waiter : waiters) waiter.join();
        EXPECT_EQ(released.load(), 2);
    }
}

TEST(WaitableEventTest, WaitsOnNothingOrOnTooManyEventsFail) {
    WaitableEvent event(Mode::Manual, true);
    // Holds kMaxWaitEvents + 1 copies of one pointer, since only the count matters. The event
    // starts signalled, so the case with the allowed number succeeds at once.
    std::vector<WaitableEvent*> tooMany(kMaxWaitEvents + 1, &event);
    const struct {
        const char* name;
        std::span<WaitableEvent* const> events;
        Win32Error error;
    } cases[] = {
        {"no events", {}, kErrorInvalidParameter},
        {"too many", tooMany, kErrorInvalidParameter},
        {"as many as allowed", std::span(tooMany).first(kMaxWaitEvents), kErrorSuccess},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WaitResult result = waitForAny(c.events, 0ms);
        // The shared event is manual and starts signalled, so the allowed case is Signalled and
        // every refused one is Failed.
        EXPECT_EQ(result.outcome, c.error == kErrorSuccess ? Outcome::Signalled : Outcome::Failed);
        EXPECT_EQ(result.error, c.error);
    }
    // A null entry among valid events is reported as an invalid handle, not an invalid parameter.
    EXPECT_EQ(waitForAny({&event, nullptr}, 0ms).error, kErrorInvalidHandle);
}

}  // namespace
}  // namespace quillora::platform

namespace quillora::platform {
namespace {

// A pipe standing in for a connection's socket.
class InputWaitTest : public ::testing::Test {
  protected:
    // fds_[0] is the read end that is waited on; fds_[1] is the write end used to send data or
    // hang up.
    void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
    void TearDown() override {
        for (int fd : fds_) {
            if (fd >= 0) ::close(fd);
        }
    }
    void send() { ASSERT_EQ(::write(fds_[1], "x", 1), 1); }
    // std::exchange marks the write end as -1, so TearDown does not close it a second time.
    void hangUp() { ::close(std::exchange(fds_[1], -1)); }
    int input() const { return fds_[0]; }

    int fds_[2] = {-1, -1};
    WaitableEvent event_{WaitableEvent::ResetMode::Manual};
};

TEST_F(InputWaitTest, EndsForAnEventOrTheInputEventsFirst) {
    using namespace std::chrono_literals;
    WaitableEvent* events[] = {&event_};
    // Nothing has been written and the event is unset, so the 100ms wait times out.
    EXPECT_EQ(waitForAnyOrInput(events, input(), 100ms).outcome, WaitResult::Outcome::TimedOut);

    send();
    WaitResult result = waitForAnyOrInput(events, input(), 10s);
    EXPECT_EQ(result.outcome, WaitResult::Outcome::Signalled);
    EXPECT_EQ(result.index, 1u);  // the input follows the events

    // The byte sent earlier is never read, so the input is still ready. The event at index 0 still
    // wins, so an event beats ready input.
    event_.set();
    result = waitForAnyOrInput(events, input(), 10s);
    EXPECT_EQ(result.outcome, WaitResult::Outcome::Signalled);
    EXPECT_EQ(result.index, 0u);
}

TEST_F(InputWaitTest, InputAloneWakesAWaitWithoutEvents) {
    using namespace std::chrono_literals;
    std::thread writer([this] {
        std::this_thread::sleep_for(50ms);
        send();
    });
    // With no events the only input gets index 0.
    const WaitResult result = waitForAnyOrInput({}, input(), 10s);
    writer.join();
    EXPECT_EQ(result.outcome, WaitResult::Outcome::Signalled);
    EXPECT_EQ(result.index, 0u);
}

// A connection the other side closed has something to say: its end.
TEST_F(InputWaitTest, AHungUpInputEndsTheWait) {
    using namespace std::chrono_literals;
    // Closing the only write end makes the read end report end-of-file, which counts as ready
    // input.
    hangUp();
    EXPECT_EQ(waitForAnyOrInput({}, input(), 10s).outcome, WaitResult::Outcome::Signalled);
}

// Each descriptor has its own index after the events; one that is only
// asked to be writable ends the wait while its pipe has room.
TEST_F(InputWaitTest, SeveralInputsEachHaveTheirIndex) {
    using namespace std::chrono_literals;
    int other[2] = {-1, -1};
    ASSERT_EQ(::pipe(other), 0);
    WaitableEvent* events[] = {&event_};
    // Both entries wait for input on read ends; behind the one event they get indices 1 and 2.
    const WaitInput quiet[] = {{input(), false}, {other[0], false}};
    EXPECT_EQ(waitForAnyOrInputs(events, quiet, 50ms).outcome, WaitResult::Outcome::TimedOut);

    ASSERT_EQ(::write(other[1], "x", 1), 1);
    WaitResult result = waitForAnyOrInputs(events, quiet, 10s);
    EXPECT_EQ(result.outcome, WaitResult::Outcome::Signalled);
    // Only other[0] holds data, so index 2 is reported.
    EXPECT_EQ(result.index, 2u);

    // The second entry asks whether fds_[1], the write end of an empty pipe, is writable. It is
    // ready at once, so index 2 is reported again.
    const WaitInput writable[] = {{input(), false}, {fds_[1], true}};
    result = waitForAnyOrInputs(events, writable, 10s);
    EXPECT_EQ(result.outcome, WaitResult::Outcome::Signalled);
    EXPECT_EQ(result.index, 2u);

    const WaitInput negative[] = {{input(), false}, {-1, false}};
    // A -1 descriptor anywhere in the list fails the wait with an invalid handle.
    EXPECT_EQ(waitForAnyOrInputs(events, negative, 10s).error, kErrorInvalidHandle);
    ::close(other[0]);
    ::close(other[1]);
}

TEST_F(InputWaitTest, ANegativeInputIsRefused) {
    const WaitResult result = waitForAnyOrInput({}, -1);
    EXPECT_EQ(result.outcome, WaitResult::Outcome::Failed);
    EXPECT_EQ(result.error, kErrorInvalidHandle);
}

}  // namespace
}  // namespace quillora::platform
