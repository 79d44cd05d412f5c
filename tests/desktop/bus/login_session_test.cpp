/*
 * Tests LoginSession against a RecordingLoginManager served on the case's private bus, which the
 * fixture points DBUS_SYSTEM_BUS_ADDRESS at. Each case makes a manager, creates the session on the
 * test's own connection and waits with serveUntil, which processes that connection on each try so
 * the session's replies and signal matches get dispatched. One case makes no manager, to see
 * creation fail. Cases cover how the session is looked up, Lock() reaching the manager or being
 * refused, the locked state following signals or LockedHint, and creation failing without a
 * manager.
 */
#include "desktop/bus/login_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/bus/recording_login_manager.h"
#include "tests/support/background_process.h"
#include "tests/support/log_capture.h"

namespace quillora::desktop {
namespace {

// The case's private bus stands in for the system bus (the connection is
// opened the way the service opens it, through DBUS_SYSTEM_BUS_ADDRESS);
// the recording login manager serves it from its own thread.
class LoginSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string address = testing::sessionBusAddress();
        // sessionBusAddress() is empty when the environment has no DBUS_SESSION_BUS_ADDRESS,
        // leaving no bus to point the system address at.
        ASSERT_FALSE(address.empty()) << "the test needs its private bus";
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        // XDG_SESSION_ID is saved and cleared so the lookup does not depend on the surrounding
        // session; TearDown puts it back or unsets it.
        if (const char* id = std::getenv("XDG_SESSION_ID")) savedSessionId_ = id;
        ::unsetenv("XDG_SESSION_ID");
        std::string whyNot;
        system_ = openSystemBus(whyNot);
        ASSERT_TRUE(system_) << whyNot;
    }

    void TearDown() override {
        if (savedSessionId_) {
            ::setenv("XDG_SESSION_ID", savedSessionId_->c_str(), 1);
        } else {
            ::unsetenv("XDG_SESSION_ID");
        }
    }

    std::unique_ptr<LoginSession> make() {
        LoginSession::Callbacks callbacks;
        // Records each lockedChanged value in order, so cases check both the sequence and that
        // each change is reported once.
        callbacks.lockedChanged = [this](bool locked) { changes_.push_back(locked); };
        std::string whyNot;
        auto session = LoginSession::create(system_.get(), std::move(callbacks), whyNot);
        EXPECT_NE(session, nullptr) << whyNot;
        return session;
    }

    template <typename Condition>
    bool serveUntil(Condition condition) {
        // eventually retries the lambda; each try processes the system connection before checking
        // the condition.
        return testing::eventually([&] {
            processBus(system_.get());
            return condition();
        });
    }

    std::optional<std::string> savedSessionId_;
    BusConnection system_;
    std::vector<bool> changes_;
};

TEST_F(LoginSessionTest, FindsTheSessionByItsIdElseByOurProcess) {
    // The record expected for a lookup by our own process id, in the form onGetSessionByPid writes
    // it.
    const std::string byPid = "GetSessionByPID " + std::to_string(::getpid());
    struct Case {
        const char* name;
        std::optional<std::string> sessionId;
        std::vector<std::string> lookups;
    };
    // With c1 one lookup suffices. With c9 the manager answers NoSuchSession and the session falls
    // back to the PID lookup, giving two records. With no id, only the PID lookup happens.
    const Case cases[] = {
        {"no session id", std::nullopt, {byPid}},
        {"the session's id", "c1", {"GetSession c1"}},
        {"an id the manager does not know", "c9", {"GetSession c9", byPid}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager per case, so lookups() holds only this case's calls; its destructor
        // releases the name before the next one requests it.
        testing::RecordingLoginManager manager(testing::sessionBusAddress());
        ASSERT_TRUE(manager.started());
        if (c.sessionId) {
            ::setenv("XDG_SESSION_ID", c.sessionId->c_str(), 1);
        } else {
            ::unsetenv("XDG_SESSION_ID");
        }
        auto session = make();
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->path(), testing::RecordingLoginManager::kSessionPath);
        EXPECT_EQ(manager.lookups(), c.lookups);
    }
}

TEST_F(LoginSessionTest, LockReachesTheLoginManager) {
    testing::RecordingLoginManager manager(testing::sessionBusAddress());
    ASSERT_TRUE(manager.started());
    auto session = make();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->lock(), ErrorCode::kSuccess);
    // The count is awaited while serving, as the call may still be in flight when lock() returns.
    EXPECT_TRUE(serveUntil([&] { return manager.lockCalls() == 1; }));
}

TEST_F(LoginSessionTest, ARefusedLockIsLogged) {
    testing::RecordingLoginManager manager(testing::sessionBusAddress());
    ASSERT_TRUE(manager.started());
    // Lock() now answers AccessDenied with "The test says no", which the expected log line quotes
    // after the session path.
    manager.refuseLocks(true);
    testing::LogCapture log;
    auto session = make();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->lock(), ErrorCode::kSuccess);
    const std::string refusal = std::string("The login manager refused to lock ") +
                                testing::RecordingLoginManager::kSessionPath + ": " +
                                SD_BUS_ERROR_ACCESS_DENIED + ": The test says no";
    EXPECT_TRUE(serveUntil([&] { return log.contains(refusal); }));
    // The refusal leaves the state unlocked, since the manager sent no Lock signal or LockedHint
    // change.
    EXPECT_FALSE(session->locked());
}

TEST_F(LoginSessionTest, FollowsTheLockedState) {
    struct Case {
        const char* name;
        void (*lock)(testing::RecordingLoginManager&);
        void (*unlock)(testing::RecordingLoginManager&);
    };
    const Case cases[] = {
        {"Lock and Unlock signals", [](auto& m) { m.emitLock(); }, [](auto& m) { m.emitUnlock(); }},
        {"LockedHint", [](auto& m) { m.setLockedHint(true); },
         [](auto& m) { m.setLockedHint(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // changes_ is shared by the fixture across cases, so it is cleared before each one.
        changes_.clear();
        testing::RecordingLoginManager manager(testing::sessionBusAddress());
        ASSERT_TRUE(manager.started());
        auto session = make();
        ASSERT_NE(session, nullptr);
        EXPECT_FALSE(session->locked());
        c.lock(manager);
        EXPECT_TRUE(serveUntil([&] { return session->locked(); }));
        c.unlock(manager);
        EXPECT_TRUE(serveUntil([&] { return !session->locked(); }));
        EXPECT_EQ(changes_, (std::vector<bool>{true, false}));
    }
}

TEST_F(LoginSessionTest, ASessionAlreadyLockedStartsLocked) {
    testing::RecordingLoginManager manager(testing::sessionBusAddress());
    ASSERT_TRUE(manager.started());
    // LockedHint is true before the session exists, so the initial state must come from reading
    // the property, not from a change.
    manager.setLockedHint(true);
    auto session = make();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->locked());
}

TEST_F(LoginSessionTest, WithoutALoginManagerThereIsNoSession) {
    std::string whyNot;
    // No manager exists here, so org.freedesktop.login1 has no owner and the bus answers
    // ServiceUnknown, which whyNot must carry.
    auto session = LoginSession::create(system_.get(), {}, whyNot);
    EXPECT_EQ(session, nullptr);
    EXPECT_NE(whyNot.find("no login session"), std::string::npos) << whyNot;
    EXPECT_NE(whyNot.find("org.freedesktop.DBus.Error.ServiceUnknown"), std::string::npos)
        << whyNot;
}

}  // namespace
}  // namespace quillora::desktop
