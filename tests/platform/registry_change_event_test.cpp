/*
 * Checks that regNotifyChangeKeyValue arms a WaitableEvent that is signalled by any write to the
 * watched key's values or by deleting that key. It also checks that changes to another key, to a
 * subkey or to the same path in the other hive leave the event quiet. Each test arms first, then
 * changes the registry, then waits through waitOn or waitForAny. Arming again resets the event and
 * drops changes made before it. The fixture keeps both hives in a RegistrySandbox, and resetKeys
 * recreates both keys so that a case that deletes a value or the key leaves nothing behind for the
 * next case.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/win32_error.h"
#include "tests/support/registry_sandbox.h"

// Passed to posix_spawn so that the writer process sees the same environment variables as the
// test, which is where each call looks up the hive's folder.
extern char** environ;

namespace quillora::platform {
namespace {

using namespace std::chrono_literals;
using quillora::testing::bytes;
using quillora::testing::dwordBytes;
using quillora::testing::RegistrySandbox;
using quillora::testing::utf16Bytes;
using Result = WaitResult::Outcome;

// Long enough never to fail on a slow machine, only ever waited in full when
// the code is broken.
constexpr auto kChangeArrives = 10s;
// How long a change that must not signal is given to show up anyway.
constexpr auto kNoChange = 150ms;

// The status of a wait on `event` alone.
Result waitOn(WaitableEvent& event, std::chrono::milliseconds timeout) {
    // Waits on a list of one event, so only the outcome (Signalled or TimedOut) matters and the
    // index is dropped.
    return waitForAny({&event}, timeout).outcome;
}

// Two sibling keys in the user hive: watched_ is the one the events are armed on, and other_ lets
// tests write next to it without touching it.
class RegistryChangeEventTest : public ::testing::Test {
  protected:
    // Runs once per test; the value-change test calls resetKeys again for each case, because some
    // cases delete the value or the whole key.
    void SetUp() override { resetKeys(); }

    // Both keys with one value each, written before any event is armed.
    void resetKeys() {
        ASSERT_EQ(
            regCreateKey(RegistryHive::CurrentUser, u"Software\\Watched", kKeyAllAccess, watched_),
            kErrorSuccess);
        ASSERT_EQ(
            regCreateKey(RegistryHive::CurrentUser, u"Software\\Other", kKeyAllAccess, other_),
            kErrorSuccess);
        set(watched_, u"Existing", kRegDword, dwordBytes(1));
        set(other_, u"Existing", kRegDword, dwordBytes(1));
    }

    static void set(const RegistryKey& key, std::u16string_view name, std::uint32_t type,
                    const std::vector<std::byte>& data) {
        ASSERT_EQ(
            regSetValue(key, name, type, data.data(), static_cast<std::uint32_t>(data.size())),
            kErrorSuccess);
    }

    // Declared before the keys, so the sandbox is built before they are opened and is destroyed
    // only after they are closed.
    RegistrySandbox sandbox_;
    RegistryKey watched_, other_;
};

TEST_F(RegistryChangeEventTest, ChangesToTheWatchedKeysValuesSignal) {
    struct Case {
        const char* what;
        std::function<void(RegistryKey&)> change;
    };
    // Value names compare without case, so the "new data" case rewrites "Existing" through the
    // name "existing" instead of adding a second value.
    const Case cases[] = {
        {"a new value", [](RegistryKey& k) { set(k, u"New", kRegDword, dwordBytes(2)); }},
        {"new data", [](RegistryKey& k) { set(k, u"existing", kRegDword, dwordBytes(2)); }},
        {"the type alone", [](RegistryKey& k) { set(k, u"Existing", kRegBinary, dwordBytes(2)); }},
        {"a deleted value",
         [](RegistryKey& k) { EXPECT_EQ(regDeleteValue(k, u"Existing"), kErrorSuccess); }},
        // Windows signals every write to the key, not only those that change it.
        {"the same data written again",
         [](RegistryKey& k) { set(k, u"Existing", kRegDword, dwordBytes(1)); }},
        {"a change undone before anybody looked",
         [](RegistryKey& k) {
             set(k, u"Existing", kRegDword, dwordBytes(0));
             set(k, u"Existing", kRegDword, dwordBytes(1));
         }},
        {"a value added and deleted again",
         [](RegistryKey& k) {
             set(k, u"Passing", kRegSz, utf16Bytes(u"x"));
             // The key ends exactly as it began, yet the add and the delete are still writes, so
             // the event must fire.
             EXPECT_EQ(regDeleteValue(k, u"Passing"), kErrorSuccess);
         }},
        {"the key deleted",
         [](RegistryKey&) {
             // Deleting the watched key itself wakes the waiter; resetKeys recreates it before the
             // next case is armed.
             EXPECT_EQ(regDeleteKey(RegistryHive::CurrentUser, u"Software\\Watched"),
                       kErrorSuccess);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from both keys holding only "Existing" = 1, whatever the previous case
        // deleted.
        resetKeys();
        // Manual reset, so the first wait does not clear the event and the zero-timeout wait after
        // it can see it still set.
        WaitableEvent event(WaitableEvent::ResetMode::Manual);
        ASSERT_EQ(regNotifyChangeKeyValue(watched_, event), kErrorSuccess);
        c.change(watched_);
        EXPECT_EQ(waitOn(event, kChangeArrives), Result::Signalled);
        EXPECT_EQ(waitOn(event, 0ms), Result::Signalled) << "stays signalled until armed again";
    }
}

// One arming serves every case: none of them may signal, so the event is still armed when the
// final write to watched_ shows it works.
TEST_F(RegistryChangeEventTest, ChangesElsewhereDoNotSignal) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a value of another key", [this] { set(other_, u"New", kRegDword, dwordBytes(2)); }},
        {"a subkey of the watched key",
         [] {
             // This adds a subkey under the watched key, which changes its subkeys but none of its
             // values, so the value watch ignores it.
             RegistryKey sub;
             EXPECT_EQ(
                 regCreateKey(RegistryHive::CurrentUser, u"Software\\Watched\\Sub", kKeyWrite, sub),
                 kErrorSuccess);
         }},
        {"the other hive",
         [] {
             // Same path but in the machine hive: the watch is tied to the hive as well as the
             // path.
             RegistryKey key;
             EXPECT_EQ(
                 regCreateKey(RegistryHive::LocalMachine, u"Software\\Watched", kKeyWrite, key),
                 kErrorSuccess);
             set(key, u"Existing", kRegDword, dwordBytes(5));
         }},
    };
    WaitableEvent event(WaitableEvent::ResetMode::Manual);
    ASSERT_EQ(regNotifyChangeKeyValue(watched_, event), kErrorSuccess);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // This only shows that no signal came within kNoChange; a signal that arrived later would
        // go unseen here.
        EXPECT_EQ(waitOn(event, kNoChange), Result::TimedOut);
    }
    set(watched_, u"Existing", kRegDword, dwordBytes(9));
    EXPECT_EQ(waitOn(event, kChangeArrives), Result::Signalled) << "the event still works";
}

TEST_F(RegistryChangeEventTest, ArmingAgainResetsAndForgetsEarlierChanges) {
    WaitableEvent event(WaitableEvent::ResetMode::Manual);
    ASSERT_EQ(regNotifyChangeKeyValue(watched_, event), kErrorSuccess);
    set(watched_, u"Existing", kRegDword, dwordBytes(2));
    ASSERT_EQ(waitOn(event, kChangeArrives), Result::Signalled);
    // Arming again on a signalled manual-reset event clears it, and the write made before this
    // arming is not reported again, so the next wait times out.
    ASSERT_EQ(regNotifyChangeKeyValue(watched_, event), kErrorSuccess);
    EXPECT_EQ(waitOn(event, kNoChange), Result::TimedOut);
}

// The watcher's way: the change event waited on beside a stop event.
TEST_F(RegistryChangeEventTest, IsWaitedOnBesideOtherEvents) {
    WaitableEvent stop(WaitableEvent::ResetMode::Manual);
    // Automatic reset: the wait that reports it also clears it, which the timed-out wait after the
    // second write relies on.
    WaitableEvent changed(WaitableEvent::ResetMode::Automatic);
    ASSERT_EQ(regNotifyChangeKeyValue(watched_, changed), kErrorSuccess);
    EXPECT_EQ(waitForAny({&stop, &changed}, kNoChange).outcome, Result::TimedOut);
    set(watched_, u"Existing", kRegDword, dwordBytes(3));
    const WaitResult result = waitForAny({&stop, &changed}, kChangeArrives);
    EXPECT_EQ(result.outcome, Result::Signalled);
    // Index 1 is changed's place in the list handed to waitForAny.
    EXPECT_EQ(result.index, 1u);
    set(watched_, u"Existing", kRegDword, dwordBytes(4));
    EXPECT_EQ(waitForAny({&stop, &changed}, kNoChange).outcome, Result::TimedOut)
        << "signalled once per arming, and the auto-reset event was reset by the wait";
    stop.set();
    // Only stop is set now, so the zero-timeout wait reports index 0.
    EXPECT_EQ(waitForAny({&stop, &changed}, 0ms).index, 0u);
}

TEST_F(RegistryChangeEventTest, SeesAChangeMadeByAnotherProcess) {
    WaitableEvent event(WaitableEvent::ResetMode::Manual);
    ASSERT_EQ(regNotifyChangeKeyValue(watched_, event), kErrorSuccess);
    // The writer program takes a key path, a name prefix and a count; with count 1 it writes a
    // single value under Software\Watched.
    std::string args[] = {QUILLORA_REGISTRY_WRITER, "Software\\Watched", "FromOutside", "1"};
    // posix_spawn needs mutable char* arguments ending in a null pointer; args owns the strings
    // and outlives the spawn.
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    // The change is seen while the child may still be running; the wait for its exit comes only
    // afterwards.
    EXPECT_EQ(waitOn(event, kChangeArrives), Result::Signalled);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // status is the raw waitpid status, which is 0 only when the child exited normally with code
    // 0.
    EXPECT_EQ(status, 0);
}

// Removing the hive removes every key: the waiter wakes, and cannot arm
// again on a hive that is no longer there.
TEST_F(RegistryChangeEventTest, WakesWhenTheHiveFolderGoesAway) {
    WaitableEvent event(WaitableEvent::ResetMode::Manual);
    ASSERT_EQ(regNotifyChangeKeyValue(watched_, event), kErrorSuccess);
    // The hive files vanish while watched_ is still open and armed.
    std::filesystem::remove_all(sandbox_.folder());
    EXPECT_EQ(waitOn(event, kChangeArrives), Result::Signalled);
    // The open handle now refers to a hive that is gone, so arming again fails with
    // kErrorFileNotFound instead of recreating it.
    EXPECT_EQ(regNotifyChangeKeyValue(watched_, event), kErrorFileNotFound);
}

}  // namespace
}  // namespace quillora::platform
