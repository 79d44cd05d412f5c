// The real quillora-desktop starting a screensaver on a private Xvfb after
// a moment without input, with the back end that only logs. The
// screensaver is a script that notes each start and then waits; the test
// ends it as a key ends the real player. Each case has a private session
// bus, which also stands in for the system bus. The service runs its
// screensaver waits (idle timeout, grace periods) kTimeDivisor times faster
// than the rules say, so the cases wait for events, not for the rules' time.
#include <signal.h>
#include <string.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/data_folder.h"
#include "desktop/screensaver/screensaver.h"
#include "platform/registry_values.h"
#include "platform/screensaver_parameters.h"
#include "tests/desktop/bus/recording_login_manager.h"
#include "tests/support/background_process.h"
#include "tests/support/child_process.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace quillora {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundProcess;
using testing::ScopedEnv;
using testing::TempFolder;

constexpr const char* kDesktopKey = "Control Panel\\Desktop";
constexpr int kTimeDivisor = 5;
// As the hive holds it, and the log names it.
constexpr std::chrono::seconds kTimeout{5};
// The rules' waits as the service lives them.
constexpr std::chrono::milliseconds kIdle = std::chrono::milliseconds(kTimeout) / kTimeDivisor;
constexpr std::chrono::milliseconds kGrace =
    std::chrono::milliseconds(desktop::kLockGracePeriod) / kTimeDivisor;
// Long enough for a start that must not come to have come.
constexpr std::chrono::milliseconds kNoStartWait = 2 * kIdle;

// One line per start: the wall clock in seconds, the process id, the
// arguments.
constexpr const char* kPlayerScript =
    "#!/bin/sh\n"
    "echo \"$(date +%s.%N) $$ $*\" >> \"$0.starts\"\n"
    "exec sleep 600\n";

double wallClockNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double inSeconds(std::chrono::milliseconds wait) {
    return std::chrono::duration<double>(wait).count();
}

class ScreensaverProcessTest : public ::testing::Test {
  protected:
    struct Start {
        double at = 0;
        pid_t pid = 0;
        std::string arguments;
    };
    using Environment = std::map<std::string, std::optional<std::string>>;

    void SetUp() override {
        ASSERT_TRUE(x_->running());
        testing::writeFile(player_, kPlayerScript);
        std::filesystem::permissions(player_, std::filesystem::perms::owner_all);
        configure(true, kTimeout, false);
    }

    void TearDown() override {
        for (const Start& start : starts()) ::kill(start.pid, SIGKILL);
    }

    static void setText(std::string_view name, const std::string& text) {
        ASSERT_EQ(platform::writeStringValue(platform::RegistryHive::CurrentUser, kDesktopKey, name,
                                             text),
                  platform::kErrorSuccess);
    }
    void configure(bool active, std::chrono::seconds timeout, bool secure,
                   const std::string& program = "") {
        setText("SCRNSAVE.EXE", program.empty() ? player_ : program);
        ASSERT_EQ(platform::setScreenSaveTimeout(static_cast<std::uint32_t>(timeout.count()), 3),
                  platform::kErrorSuccess);
        ASSERT_EQ(platform::setScreenSaveSecure(secure, 3), platform::kErrorSuccess);
        setText("ScreenSaveActive", active ? "1" : "0");
    }

    // `shell`: started through /bin/sh with this text before it (the
    // program replaces the shell, keeping what the text set).
    std::unique_ptr<BackgroundProcess> start(const Environment& extra = {},
                                             const std::string& shell = "") {
        Environment environment = {{"DBUS_SYSTEM_BUS_ADDRESS", sessionBus()},
                                   {"QUILLORA_TEST_TIME_DIVISOR", std::to_string(kTimeDivisor)}};
        for (const auto& [name, value] : extra) environment[name] = value;
        auto service = shell.empty()
                           ? std::make_unique<BackgroundProcess>(
                                 QUILLORA_DESKTOP_PROGRAM, std::vector<std::string>{"--verbose"},
                                 environment, temp_ / "desktop.err")
                           : std::make_unique<BackgroundProcess>(
                                 "/bin/sh",
                                 std::vector<std::string>{"-c", shell + "; exec \"$0\" --verbose",
                                                          QUILLORA_DESKTOP_PROGRAM},
                                 environment, temp_ / "desktop.err");
        EXPECT_TRUE(logHas("through back end \"none\""));
        return service;
    }
    static std::string sessionBus() {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        return address != nullptr ? address : "";
    }

    std::string log() const {
        return testing::readFile(temp_ / "data/" + std::string(kDataFolderName) +
                                 "/Logs/quillora-desktop.log");
    }
    bool logHas(const std::string& text,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        return testing::eventually([&] { return log().find(text) != std::string::npos; }, timeout);
    }
    std::size_t logCount(const std::string& text) const {
        const std::string all = log();
        std::size_t count = 0;
        for (std::size_t at = all.find(text); at != std::string::npos;
             at = all.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
    bool logCountReaches(const std::string& text, std::size_t count) const {
        return testing::eventually([&] { return logCount(text) >= count; });
    }

    std::vector<Start> starts() const {
        std::vector<Start> all;
        std::istringstream lines(testing::readFile(player_ + ".starts"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            Start start;
            fields >> start.at >> start.pid;
            std::getline(fields >> std::ws, start.arguments);
            all.push_back(start);
        }
        return all;
    }
    bool startsReach(std::size_t count, std::chrono::seconds timeout = 20s) const {
        return testing::eventually([&] { return starts().size() >= count; }, timeout);
    }
    // Until the lock's grace period of `start` is over. The player notes
    // its start after the service started it, so the period is over for
    // the service too.
    static void waitOutGracePeriod(const Start& start) {
        const double left = start.at + inSeconds(kGrace) + 0.1 - wallClockNow();
        if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }

    // A program the test writes, run as the screensaver.
    std::string script(const std::string& name, const std::string& text) {
        const std::string path = temp_ / name;
        testing::writeFile(path, text);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    void removeLog() {
        std::filesystem::remove(temp_ / "data/" + std::string(kDataFolderName) +
                                "/Logs/quillora-desktop.log");
    }

    // The server's own screen saver timeout, as `xset q` shows it.
    bool serverSaverTimeoutNow(int seconds) const {
        return x_->run("xset q | grep -Eq '^ +timeout: +" + std::to_string(seconds) + " '") == 0;
    }
    bool serverSaverTimeoutIs(int seconds) const {
        return testing::eventually([&] { return serverSaverTimeoutNow(seconds); });
    }
    // The server blanks the screen now (its screen saver is on), as the
    // screen-saver extension tells any client.
    bool serverSaverOn() const {
        return x_->run(
                   "python3 -c 'import ctypes,sys\n"
                   "x=ctypes.CDLL(\"libX11.so.6\"); s=ctypes.CDLL(\"libXss.so.1\")\n"
                   "x.XOpenDisplay.restype=ctypes.c_void_p\n"
                   "d=ctypes.c_void_p(x.XOpenDisplay(None))\n"
                   "class Info(ctypes.Structure): _fields_=[(\"window\",ctypes.c_ulong),"
                   "(\"state\",ctypes.c_int),(\"kind\",ctypes.c_int),(\"since\",ctypes.c_ulong),"
                   "(\"idle\",ctypes.c_ulong),(\"mask\",ctypes.c_ulong)]\n"
                   "i=Info(); s.XScreenSaverQueryInfo(d, ctypes.c_ulong(x.XDefaultRootWindow(d)), "
                   "ctypes.byref(i))\n"
                   "sys.exit(0 if i.state == 1 else 1)'") == 0;
    }
    // What the screensaver interface answers to GetActive.
    bool busSaysActive() const {
        return x_->run(
                   "dbus-send --session --print-reply --dest=org.freedesktop.ScreenSaver "
                   "/org/freedesktop/ScreenSaver org.freedesktop.ScreenSaver.GetActive | "
                   "grep -q 'boolean true'") == 0;
    }

    // A key, as the user's return: the idle time starts again.
    double input() {
        EXPECT_EQ(x_->run("xdotool key shift"), 0);
        return wallClockNow();
    }
    // The player ends as the real one does at the first input.
    double endPlayer(const Start& start) {
        const double at = input();
        ::kill(start.pid, SIGTERM);
        return at;
    }

    TempFolder temp_;
    std::string player_ = temp_ / "player.sh";
    ScopedEnv registry_{"QUILLORA_REGISTRY_DIR", temp_ / "registry"};
    ScopedEnv data_{"XDG_DATA_HOME", temp_ / "data"};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", temp_.path()};
    ScopedEnv backEnd_{"QUILLORA_DESKTOP", "none"};
    ScopedEnv locker_{"QUILLORA_LOCKER", std::nullopt};
    std::unique_ptr<testing::XServer> x_ = std::make_unique<testing::XServer>();
};

TEST_F(ScreensaverProcessTest, StartsAfterTheIdleTimeAndAgainOnlyAfterANewIdlePeriod) {
    // The input first: the idle time since the server started may be over
    // by the time the service watches it.
    const double lastInput = input();
    const auto service = start();
    ASSERT_TRUE(startsReach(1)) << log();
    Start first = starts().front();
    EXPECT_EQ(first.arguments, "/s");
    EXPECT_GE(first.at - lastInput, inSeconds(kIdle) - 0.05) << "started before the idle time";

    // While it runs and after it ended without input, nothing starts again.
    const double ended = endPlayer(first);
    ASSERT_TRUE(startsReach(2)) << log();
    EXPECT_GE(starts()[1].at - ended, inSeconds(kIdle) - 0.05);
    EXPECT_TRUE(logHas("the screensaver ended"));
}

TEST_F(ScreensaverProcessTest, APlayerThatEndsByItselfIsNotStartedAgainWithoutInput) {
    input();  // before the service watches: no input while the player runs
    const auto service = start();
    ASSERT_TRUE(startsReach(1)) << log();
    ::kill(starts().front().pid, SIGKILL);  // a crash, no input
    EXPECT_TRUE(logHas("the screensaver ended with 137")) << log();
    std::this_thread::sleep_for(kNoStartWait);
    EXPECT_EQ(starts().size(), 1u);
    input();
    EXPECT_TRUE(startsReach(2)) << log();
}

TEST_F(ScreensaverProcessTest, AnInhibitionHeldByAnotherProcessKeepsItAway) {
    // Off until the inhibition holds, so no idle period ends before it.
    configure(false, kTimeout, false);
    const auto service = start();
    ASSERT_TRUE(logHas("org.freedesktop.ScreenSaver")) << log();

    struct Case {
        const char* name;
        bool release;  // else the inhibitor leaves the bus
    };
    for (const Case c : {Case{"released", true}, Case{"left the bus", false}}) {
        SCOPED_TRACE(c.name);
        const std::size_t before = starts().size();
        const std::size_t inhibitions = logCount("the screensaver is inhibited");
        BackgroundProcess inhibitor(QUILLORA_TEST_INHIBITOR, {}, {}, temp_ / "inhibitor.err");
        ASSERT_TRUE(inhibitor.readLine()) << testing::readFile(temp_ / "inhibitor.err");
        ASSERT_TRUE(logCountReaches("the screensaver is inhibited", inhibitions + 1)) << log();
        const std::size_t onAgain = logCount("after 5 s idle");
        configure(true, kTimeout, false);
        input();
        ASSERT_TRUE(logCountReaches("after 5 s idle", onAgain + 1)) << log();
        std::this_thread::sleep_for(kNoStartWait);
        EXPECT_EQ(starts().size(), before);

        if (c.release) {
            inhibitor.writeLine("release");
            EXPECT_EQ(inhibitor.readLine(), "released");
        } else {
            inhibitor.kill();
        }
        ASSERT_TRUE(startsReach(before + 1)) << log();
        endPlayer(starts().back());
        // Off again before the idle period after that input ends.
        const std::size_t offs = logCount("no screensaver");
        configure(false, kTimeout, false);
        ASSERT_TRUE(logCountReaches("no screensaver", offs + 1)) << log();
    }
}

TEST_F(ScreensaverProcessTest, ASecureScreensaverLocksThroughTheLoginManagerAfterTheGracePeriod) {
    testing::RecordingLoginManager manager(sessionBus());
    ASSERT_TRUE(manager.started());
    configure(true, kTimeout, true);
    input();
    const auto service = start({{"XDG_SESSION_ID", testing::RecordingLoginManager::kSessionId}});

    ASSERT_TRUE(startsReach(1)) << log();
    endPlayer(starts().back());  // at once: within the grace period
    EXPECT_TRUE(logHas("within the grace period: no lock")) << log();
    EXPECT_EQ(manager.lockCalls(), 0);

    ASSERT_TRUE(startsReach(2)) << log();
    waitOutGracePeriod(starts().back());
    endPlayer(starts().back());
    EXPECT_TRUE(testing::eventually([&] { return manager.lockCalls() == 1; })) << log();

    configure(true, kTimeout, false);
    ASSERT_TRUE(startsReach(3)) << log();
    waitOutGracePeriod(starts().back());
    endPlayer(starts().back());
    EXPECT_TRUE(logHas("the screensaver ended\n")) << log();
    EXPECT_EQ(manager.lockCalls(), 1);
}

// With no login session, the locker command locks: xsecurelock's window
// covers the screen and holds the keyboard.
TEST_F(ScreensaverProcessTest, WithoutALoginSessionTheLockerCommandLocks) {
    configure(true, kTimeout, true);
    input();
    const auto service = start({{"QUILLORA_LOCKER", "xsecurelock"}});
    ASSERT_TRUE(startsReach(1)) << log();
    waitOutGracePeriod(starts().back());
    endPlayer(starts().back());
    EXPECT_TRUE(logHas("locked the session with \"xsecurelock\"")) << log();
    EXPECT_TRUE(testing::eventually(
        [&] { return x_->run("xwininfo -root -children | grep -q '\"xsecurelock\"'") == 0; }));
    // Another client cannot take the keyboard while the locker holds it.
    EXPECT_NE(
        x_->run(
            "python3 -c 'import ctypes,sys; x=ctypes.CDLL(\"libX11.so.6\"); "
            "x.XOpenDisplay.restype=ctypes.c_void_p; d=ctypes.c_void_p(x.XOpenDisplay(None)); "
            "sys.exit(x.XGrabKeyboard(d, ctypes.c_ulong(x.XDefaultRootWindow(d)), 0, 1, 1, 0))'"),
        0);
}

TEST_F(ScreensaverProcessTest, WithNoWayToLockItSaysSo) {
    configure(true, kTimeout, true);
    input();
    const auto service = start();
    ASSERT_TRUE(startsReach(1)) << log();
    waitOutGracePeriod(starts().back());
    endPlayer(starts().back());
    EXPECT_TRUE(logHas("the session could not be locked")) << log();
}

// The server's own blanking is off while ours is set, back to the user's
// when it is turned off.
TEST_F(ScreensaverProcessTest, TheSettingsApplyToTheIdlePeriodUnderWay) {
    ASSERT_EQ(x_->run("xset s 300"), 0);
    configure(true, std::chrono::seconds(600), false);
    const auto service = start();
    input();
    ASSERT_TRUE(logHas("after 600 s idle")) << log();
    EXPECT_TRUE(serverSaverTimeoutIs(0));
    configure(false, kTimeout, false);
    ASSERT_TRUE(logHas("no screensaver")) << log();
    EXPECT_TRUE(serverSaverTimeoutIs(300));
    std::this_thread::sleep_for(kNoStartWait);
    EXPECT_TRUE(starts().empty());
    configure(true, kTimeout, false);  // idle for long already: starts at once
    EXPECT_TRUE(startsReach(1, 5s)) << log();
}

TEST_F(ScreensaverProcessTest, FaultsAreLoggedAndTheServiceGoesOn) {
    struct Case {
        const char* name;
        std::string program;
        Environment environment;
        const char* logged;
    };
    const std::string crashing = temp_ / "crash.sh";
    testing::writeFile(crashing, "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(crashing, std::filesystem::perms::owner_all);
    const Case cases[] = {
        {"missing program", temp_ / "missing.scr", {}, "cannot start the screensaver"},
        {"crashing program", crashing, {}, "the screensaver ended with 3"},
        {"no session bus",
         player_,
         {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (temp_ / "no-bus")}},
         "no session bus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(temp_ / "data/" + std::string(kDataFolderName) +
                                "/Logs/quillora-desktop.log");
        configure(true, kTimeout, false, c.program);
        input();  // one idle period from here
        auto service = start(c.environment);
        EXPECT_TRUE(logHas(c.logged)) << log();
        if (c.program == player_) {
            EXPECT_TRUE(startsReach(1)) << log();
        } else {
            // Once for the idle period, not over and over.
            std::this_thread::sleep_for(kNoStartWait);
            EXPECT_EQ(logCount(c.logged), 1u) << log();
        }
        // Still serving: a change is applied.
        configure(true, kTimeout + 1s, false, c.program);
        EXPECT_TRUE(logHas("after 6 s idle")) << log();
        service.reset();
        for (const Start& start : starts()) ::kill(start.pid, SIGKILL);
    }
}

// Whether `pid` still runs: an ended child of an ended service may stay
// a zombie until the system reaps it.
bool processRuns(pid_t pid) {
    const std::string stat = testing::readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Asked to end, the service ends through its loop: the server's blanking is
// the user's again, and the player it started is ended.
TEST_F(ScreensaverProcessTest, AStopSignalPutsBackTheServersBlankingAndEndsThePlayer) {
    const struct {
        int signal;
        const char* shell;  // how it was started
    } cases[] = {
        {SIGTERM, ""},
        {SIGHUP, ""},
        {SIGINT, ""},
        // As a shell starts a program in the background: blocked, an ignored
        // signal still comes through the service's descriptor.
        {SIGINT, "trap '' INT"},
    };
    for (const auto& [signal, shell] : cases) {
        SCOPED_TRACE(std::string(sigabbrev_np(signal)) + " " + shell);
        removeLog();
        ASSERT_EQ(x_->run("xset s 300"), 0);
        const std::size_t before = starts().size();
        const auto service = start({}, shell);
        input();
        ASSERT_TRUE(startsReach(before + 1)) << log();
        EXPECT_TRUE(serverSaverTimeoutIs(0));
        const pid_t player = starts().back().pid;
        ASSERT_TRUE(processRuns(player));

        ASSERT_EQ(::kill(service->pid(), signal), 0);
        EXPECT_EQ(service->waitForExit(), 0) << log();
        EXPECT_TRUE(logHas(std::string(sigabbrev_np(signal)) + " came; ending")) << log();
        EXPECT_TRUE(serverSaverTimeoutIs(300));
        EXPECT_TRUE(testing::eventually([&] { return !processRuns(player); }));
    }
}

// A player that cannot run leaves no session open and lit: the session
// locks and the server blanks the screen until the user is back.
TEST_F(ScreensaverProcessTest, APlayerThatCannotRunStillLocksAndBlanks) {
    testing::RecordingLoginManager manager(sessionBus());
    ASSERT_TRUE(manager.started());
    const struct {
        const char* name;
        std::string program;
    } cases[] = {
        {"missing program", temp_ / "missing.scr"},
        {"crashing program", script("crash.sh", "#!/bin/sh\nexit 3\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeLog();
        ASSERT_EQ(x_->run("xset s 300"), 0);  // the user's, as the service finds it
        configure(true, kTimeout, true, c.program);
        const int locks = manager.lockCalls();
        auto service = start({{"XDG_SESSION_ID", testing::RecordingLoginManager::kSessionId}});
        input();
        EXPECT_TRUE(testing::eventually([&] { return manager.lockCalls() > locks; }, 20s)) << log();
        EXPECT_TRUE(testing::eventually([&] { return serverSaverOn(); })) << log();
        EXPECT_TRUE(serverSaverTimeoutIs(300));

        // The user is back: the blanking is ours again (until the next idle
        // period fails the same way).
        input();
        EXPECT_TRUE(testing::eventually([&] {
            return !serverSaverOn() && serverSaverTimeoutNow(0);
        })) << log();
        service.reset();
    }
}

// A launcher that starts the real player and exits is the player until what
// it started ends.
TEST_F(ScreensaverProcessTest, APlayerThatForksAndExitsRunsUntilWhatItStartedEnds) {
    const std::string launcher = script("launcher.sh",
                                        "#!/bin/sh\n"
                                        "sleep 600 &\n"
                                        "echo \"$(date +%s.%N) $! $*\" >> \"" +
                                            player_ +
                                            ".starts\"\n"
                                            "exit 0\n");
    configure(true, kTimeout, false, launcher);
    const auto service = start();
    input();
    ASSERT_TRUE(startsReach(1)) << log();
    ASSERT_TRUE(logHas("what it started runs on")) << log();
    EXPECT_TRUE(busSaysActive());
    EXPECT_EQ(log().find("the screensaver ended"), std::string::npos) << log();

    ::kill(starts().front().pid, SIGTERM);
    EXPECT_TRUE(testing::eventually([&] { return !busSaysActive(); })) << log();
    EXPECT_TRUE(logHas("the screensaver ended")) << log();
}

// A player that ignores SIGTERM is killed after a grace time, whether the
// service asked it to end for an inhibition or is ending itself.
TEST_F(ScreensaverProcessTest, APlayerThatIgnoresTheRequestToEndIsKilled) {
    const std::string stubborn = script("stubborn.sh",
                                        "#!/bin/sh\n"
                                        "trap '' TERM\n"
                                        "echo \"$(date +%s.%N) $$ $*\" >> \"" +
                                            player_ +
                                            ".starts\"\n"
                                            "exec sleep 600\n");
    configure(true, kTimeout, false, stubborn);
    for (const bool serviceEnds : {false, true}) {
        SCOPED_TRACE(serviceEnds ? "the service ends" : "an inhibition comes");
        removeLog();
        const std::size_t before = starts().size();
        auto service = start();
        input();
        ASSERT_TRUE(startsReach(before + 1)) << log();
        const pid_t player = starts().back().pid;
        std::unique_ptr<BackgroundProcess> inhibitor;
        if (serviceEnds) {
            ASSERT_EQ(::kill(service->pid(), SIGTERM), 0);
            EXPECT_EQ(service->waitForExit(), 0);
        } else {
            inhibitor = std::make_unique<BackgroundProcess>(
                QUILLORA_TEST_INHIBITOR, std::vector<std::string>{},
                std::map<std::string, std::optional<std::string>>{}, temp_ / "inhibitor.err");
            ASSERT_TRUE(inhibitor->readLine()) << testing::readFile(temp_ / "inhibitor.err");
        }
        EXPECT_TRUE(testing::eventually([&] { return !processRuns(player); })) << log();
        EXPECT_TRUE(logHas("killed")) << log();
        service.reset();
    }
}

}  // namespace
}  // namespace quillora
