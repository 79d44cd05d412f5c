#include "desktop/bus/screensaver_interface.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/thread_annotations.h"
#include "tests/desktop/bus/bus_thread.h"
#include "tests/support/background_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

constexpr const char* kName = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

// A reply or error that came back to an asynchronous call.
struct Answer {
    bool done = false;
    std::string error;         // the D-Bus error's name, empty for a method return
    bool flag = false;         // a "b" reply's value
    std::uint32_t number = 0;  // a "u" reply's value
};

int onAnswer(sd_bus_message* message, void* data, sd_bus_error*) {
    auto* answer = static_cast<Answer*>(data);
    answer->done = true;
    if (const sd_bus_error* error = sd_bus_message_get_error(message)) {
        answer->error = error->name;
        return 0;
    }
    char type = 0;
    if (sd_bus_message_peek_type(message, &type, nullptr) > 0) {
        int flag = 0;
        if (type == 'b' && sd_bus_message_read(message, "b", &flag) >= 0) answer->flag = flag != 0;
        if (type == 'u') (void)sd_bus_message_read(message, "u", &answer->number);
    }
    return 0;
}

int onActiveChanged(sd_bus_message* message, void* data, sd_bus_error*) {
    int active = 0;
    if (sd_bus_message_read(message, "b", &active) >= 0) {
        static_cast<std::vector<bool>*>(data)->push_back(active != 0);
    }
    return 0;
}

// The interface on the case's own session bus, served on the test's thread
// as the service serves it: every wait processes its connection. A second
// connection (the peer) calls it as another program would, and the
// inhibitor program inhibits from a process of its own.
class ScreensaverInterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        bus_ = openSessionBus(whyNot);
        ASSERT_TRUE(bus_) << whyNot;
        peer_ = openSessionBus(whyNot);
        ASSERT_TRUE(peer_) << whyNot;
    }

    std::unique_ptr<ScreensaverInterface> make() {
        ScreensaverInterface::Callbacks callbacks;
        callbacks.inhibitedChanged = [this](bool inhibited) { inhibitions_.push_back(inhibited); };
        callbacks.activitySimulated = [this] { ++simulated_; };
        callbacks.desktopSaverActive = [this](bool active) { desktopActive_.push_back(active); };
        std::string whyNot;
        auto saver = ScreensaverInterface::create(bus_.get(), std::move(callbacks), whyNot);
        EXPECT_NE(saver, nullptr) << whyNot;
        return saver;
    }

    // Serves both connections until `condition` holds (or a generous
    // deadline passes).
    template <typename Condition>
    bool serveUntil(Condition condition) {
        return testing::eventually([&] {
            processBus(bus_.get());
            processBus(peer_.get());
            return condition();
        });
    }

    std::unique_ptr<testing::BackgroundProcess> startInhibitor() {
        auto inhibitor = std::make_unique<testing::BackgroundProcess>(
            QUILLORA_TEST_INHIBITOR, std::vector<std::string>{},
            std::map<std::string, std::optional<std::string>>{}, folder_ / "inhibitor.err");
        EXPECT_TRUE(inhibitor->started());
        return inhibitor;
    }

    // The next line the process prints, served meanwhile: it may be waiting
    // for our answer before it prints.
    std::optional<std::string> lineOf(testing::BackgroundProcess& process) {
        std::optional<std::string> line;
        serveUntil([&] {
            line = process.readLine(std::chrono::milliseconds(10));
            return line.has_value();
        });
        return line;
    }

    // Calls `member` on the interface from the peer and waits for the answer.
    template <typename... Arguments>
    Answer call(const char* path, const char* member, const char* signature,
                Arguments... arguments) {
        Answer answer;
        sd_bus_slot* slot = nullptr;
        const int sent =
            sd_bus_call_method_async(peer_.get(), &slot, destination_.c_str(), path, kName, member,
                                     &onAnswer, &answer, signature, arguments...);
        EXPECT_GE(sent, 0);
        if (sent >= 0) {
            EXPECT_TRUE(serveUntil([&] { return answer.done; })) << member;
        }
        sd_bus_slot_unref(slot);
        return answer;
    }

    testing::TempFolder folder_;
    std::string destination_ = kName;  // where call() sends
    BusConnection bus_;
    BusConnection peer_;
    std::vector<bool> inhibitions_;
    std::vector<bool> desktopActive_;
    int simulated_ = 0;
};

TEST_F(ScreensaverInterfaceTest, OwnsTheNameOnAnEmptyBus) {
    auto saver = make();
    ASSERT_NE(saver, nullptr);
    EXPECT_TRUE(saver->owned());
    EXPECT_TRUE(nameHasOwner(peer_.get(), kName));
    EXPECT_FALSE(saver->inhibited());
}

TEST_F(ScreensaverInterfaceTest, AnInhibitionLastsUntilItsCallerEndsIt) {
    struct Case {
        const char* name;
        bool release;         // else the process goes, and with it its connection
        const char* endText;  // in the log line that ends it
    };
    const Case cases[] = {
        {"released", true, "ends its inhibition"},
        {"caller killed", false, "left the bus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inhibitions_.clear();
        testing::LogCapture log;
        auto saver = make();
        ASSERT_NE(saver, nullptr);
        auto inhibitor = startInhibitor();
        const std::optional<std::string> cookie = lineOf(*inhibitor);
        ASSERT_TRUE(cookie.has_value());
        EXPECT_NE(*cookie, "0");
        EXPECT_TRUE(saver->inhibited());
        if (c.release) {
            inhibitor->writeLine("release");
            EXPECT_EQ(lineOf(*inhibitor), "released");
        } else {
            inhibitor->kill();
        }
        EXPECT_TRUE(serveUntil([&] { return !saver->inhibited(); }));
        EXPECT_EQ(inhibitions_, (std::vector<bool>{true, false}));
        // Who inhibited, why, and how it ended are in the log.
        const auto lines = log.lines();
        const auto mentions = [&](const std::string& a, const std::string& b) {
            for (const std::string& line : lines) {
                if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(mentions("test player", "inhibits the screensaver for \"film\""));
        EXPECT_TRUE(mentions("test player", c.endText));
    }
}

TEST_F(ScreensaverInterfaceTest, TwoInhibitionsHoldUntilBothEnd) {
    auto saver = make();
    ASSERT_NE(saver, nullptr);
    auto first = startInhibitor();
    const auto firstCookie = lineOf(*first);
    auto second = startInhibitor();
    const auto secondCookie = lineOf(*second);
    ASSERT_TRUE(firstCookie && secondCookie);
    EXPECT_NE(*firstCookie, *secondCookie);

    first->writeLine("release");
    ASSERT_EQ(lineOf(*first), "released");
    EXPECT_TRUE(saver->inhibited()) << "the second still holds it";

    second->kill();
    EXPECT_TRUE(serveUntil([&] { return !saver->inhibited(); }));
    EXPECT_EQ(inhibitions_, (std::vector<bool>{true, false}));
}

TEST_F(ScreensaverInterfaceTest, OnlyItsCallerEndsAnInhibition) {
    auto saver = make();
    ASSERT_NE(saver, nullptr);
    auto inhibitor = startInhibitor();
    const auto cookie = lineOf(*inhibitor);
    ASSERT_TRUE(cookie.has_value());
    const auto held = static_cast<std::uint32_t>(std::stoul(*cookie));
    struct Case {
        const char* name;
        std::uint32_t cookie;
        const char* error;
    };
    const Case cases[] = {
        {"another caller's cookie", held, SD_BUS_ERROR_ACCESS_DENIED},
        {"a cookie never given", held + 100, SD_BUS_ERROR_INVALID_ARGS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(kPath, "UnInhibit", "u", c.cookie).error, c.error);
        EXPECT_TRUE(saver->inhibited());
    }
    EXPECT_EQ(inhibitions_, (std::vector<bool>{true}));
}

// A caller's texts reach the log escaped and bounded: a name with a line
// break forges no line, and megabytes make no line of megabytes, when it
// inhibits and again when it ends.
TEST_F(ScreensaverInterfaceTest, CallersTextsAreLoggedEscapedAndBounded) {
    testing::LogCapture log;
    auto saver = make();
    ASSERT_NE(saver, nullptr);
    const std::string forged = "player\n[error] forged line";
    const std::string huge(2'000'000, 'r');
    const Answer inhibited = call(kPath, "Inhibit", "ss", forged.c_str(), huge.c_str());
    ASSERT_EQ(inhibited.error, "");
    EXPECT_EQ(call(kPath, "UnInhibit", "u", inhibited.number).error, "");
    int quoted = 0;
    for (const std::string& line : log.lines()) {
        SCOPED_TRACE(line.substr(0, 200));
        EXPECT_LT(line.size(), 2'000u);
        EXPECT_FALSE(line.starts_with("[error] forged")) << "a forged line";
        if (line.find("player\\n[error] forged line") != std::string::npos) ++quoted;
    }
    EXPECT_EQ(quoted, 2) << "the inhibition and its end, each naming the caller's application";
}

// One caller cannot grow the service's memory without bound: past its share
// it is refused, while others still inhibit.
TEST_F(ScreensaverInterfaceTest, ACallerHoldsABoundedNumberOfInhibitions) {
    auto saver = make();
    ASSERT_NE(saver, nullptr);
    std::string refused;
    int held = 0;
    for (int i = 0; i < 1000 && refused.empty(); ++i) {
        const Answer answer = call(kPath, "Inhibit", "ss", "greedy", "again");
        refused = answer.error;
        if (refused.empty()) ++held;
    }
    EXPECT_EQ(refused, SD_BUS_ERROR_LIMITS_EXCEEDED);
    EXPECT_GE(held, 1);
    EXPECT_LT(held, 1000);
    auto inhibitor = startInhibitor();
    const std::optional<std::string> cookie = lineOf(*inhibitor);
    ASSERT_TRUE(cookie.has_value());
    EXPECT_NE(*cookie, "0");
}

TEST_F(ScreensaverInterfaceTest, AnswersOnBothPathsWhetherOurSaverRuns) {
    auto saver = make();
    ASSERT_NE(saver, nullptr);
    struct Case {
        const char* path;
        bool active;
    };
    const Case cases[] = {
        {"/org/freedesktop/ScreenSaver", false},
        {"/ScreenSaver", false},
        {"/org/freedesktop/ScreenSaver", true},
        {"/ScreenSaver", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.active ? " active" : " inactive"));
        saver->setActive(c.active);
        // Read with GLib's own client, as desktop programs read it.
        testing::BackgroundProcess gdbus("/usr/bin/gdbus",
                                         {"call", "--session", "--dest", kName, "--object-path",
                                          c.path, "--method", std::string(kName) + ".GetActive"},
                                         {}, folder_ / "gdbus.err");
        EXPECT_EQ(lineOf(gdbus), c.active ? "(true,)" : "(false,)")
            << testing::readFile(folder_ / "gdbus.err");
        if (!c.active) {
            EXPECT_EQ(call(c.path, "GetActiveTime", "").number, 0u);
        }
    }
}

TEST_F(ScreensaverInterfaceTest, ActiveChangedGoesOutOnEachChange) {
    auto saver = make();
    ASSERT_NE(saver, nullptr);
    std::vector<bool> heard;
    sd_bus_slot* match = nullptr;
    ASSERT_GE(sd_bus_match_signal(peer_.get(), &match, nullptr, nullptr, kName, "ActiveChanged",
                                  &onActiveChanged, &heard),
              0);
    saver->setActive(true);
    saver->setActive(true);  // no change: no signal
    saver->setActive(false);
    saver->setActive(true);
    EXPECT_TRUE(serveUntil([&] { return heard.size() >= 3; }));
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(call(kPath, "GetActive", "").flag);
    sd_bus_slot_unref(match);
}

TEST_F(ScreensaverInterfaceTest, SimulatedActivityReachesTheService) {
    auto saver = make();
    ASSERT_NE(saver, nullptr);
    EXPECT_EQ(call(kPath, "SimulateUserActivity", "").error, "");
    EXPECT_EQ(simulated_, 1);
}

// A desktop's own screensaver (KDE's, here) that owns the names first: a
// connection of the test's that emits the desktop's signals.
class DesktopScreensaver {
  public:
    DesktopScreensaver() {
        std::string whyNot;
        bus_ = openSessionBus(whyNot);
        EXPECT_TRUE(bus_) << whyNot;
        EXPECT_GT(sd_bus_request_name(bus_.get(), kName, 0), 0);
        EXPECT_GT(sd_bus_request_name(bus_.get(), "org.freedesktop.PowerManagement", 0), 0);
    }
    void setActive(bool active) {
        EXPECT_GE(sd_bus_emit_signal(bus_.get(), kPath, kName, "ActiveChanged", "b", active), 0);
        sd_bus_flush(bus_.get());
    }
    void setInhibited(bool inhibited) {
        EXPECT_GE(sd_bus_emit_signal(bus_.get(), "/org/freedesktop/PowerManagement/Inhibit",
                                     "org.freedesktop.PowerManagement.Inhibit", "HasInhibitChanged",
                                     "b", inhibited),
                  0);
        sd_bus_flush(bus_.get());
    }
    void leave() { bus_.reset(); }

  private:
    BusConnection bus_;
};

TEST_F(ScreensaverInterfaceTest, FollowsTheDesktopsScreensaverAndTakesOverWhenItLeaves) {
    DesktopScreensaver desktop;
    auto saver = make();
    ASSERT_NE(saver, nullptr);
    EXPECT_FALSE(saver->owned());

    desktop.setActive(true);
    EXPECT_TRUE(serveUntil([&] { return !desktopActive_.empty(); }));
    desktop.setInhibited(true);
    EXPECT_TRUE(serveUntil([&] { return saver->inhibited(); }));
    desktop.setInhibited(false);
    EXPECT_TRUE(serveUntil([&] { return !saver->inhibited(); }));
    desktop.setInhibited(true);
    EXPECT_TRUE(serveUntil([&] { return saver->inhibited(); }));

    // Gone, it holds nothing and shows nothing, and the name is ours.
    desktop.leave();
    EXPECT_TRUE(serveUntil([&] { return saver->owned(); }));
    EXPECT_TRUE(serveUntil([&] { return !saver->inhibited(); }));
    EXPECT_EQ(desktopActive_, (std::vector<bool>{true, false}));
    EXPECT_EQ(inhibitions_, (std::vector<bool>{true, false, true, false}));

    // And it serves callers now.
    auto inhibitor = startInhibitor();
    EXPECT_TRUE(lineOf(*inhibitor).has_value());
    EXPECT_TRUE(saver->inhibited());
}

TEST_F(ScreensaverInterfaceTest, OnlyTheOwnersActiveChangedCounts) {
    DesktopScreensaver desktop;
    auto saver = make();
    ASSERT_NE(saver, nullptr);
    // The peer is not the name's owner: what it says is not the desktop's
    // state. Its call after the signal (to us: the name is the desktop's)
    // is answered only once we handled the signal (one sender's messages
    // keep their order).
    const char* unique = nullptr;
    ASSERT_GE(sd_bus_get_unique_name(bus_.get(), &unique), 0);
    destination_ = unique;
    ASSERT_GE(sd_bus_emit_signal(peer_.get(), kPath, kName, "ActiveChanged", "b", 1), 0);
    EXPECT_EQ(call(kPath, "GetActive", "").error, "");
    EXPECT_TRUE(desktopActive_.empty());
    desktop.setActive(true);
    EXPECT_TRUE(serveUntil([&] { return !desktopActive_.empty(); }));
    EXPECT_EQ(desktopActive_, (std::vector<bool>{true}));
}

// GNOME's session manager on its own thread: IsInhibited(flags) answers
// whether an inhibitor of the idle flag is held; InhibitorAdded and
// InhibitorRemoved announce a change without saying what it inhibits.
class GnomeSessionManager {
  public:
    GnomeSessionManager() : bus_(testing::sessionBusAddress()) {
        static const sd_bus_vtable kVtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("IsInhibited", "u", "b", &GnomeSessionManager::onIsInhibited, 0),
            SD_BUS_SIGNAL("InhibitorAdded", "o", 0),
            SD_BUS_SIGNAL("InhibitorRemoved", "o", 0),
            SD_BUS_VTABLE_END,
        };
        bus_.run([this](sd_bus* bus) {
            started_ =
                sd_bus_add_object_vtable(bus, &slot_, kPath, kInterface, kVtable, this) >= 0 &&
                sd_bus_request_name(bus, kInterface, 0) >= 0;
        });
    }
    ~GnomeSessionManager() {
        bus_.run([this](sd_bus*) { sd_bus_slot_unref(slot_); });
    }

    bool started() const { return started_; }
    void setIdleInhibited(bool inhibited) {
        {
            platform::MutexLock lock(mutex_);
            idleInhibited_ = inhibited;
        }
        bus_.run([inhibited](sd_bus* bus) {
            (void)sd_bus_emit_signal(bus, kPath, kInterface,
                                     inhibited ? "InhibitorAdded" : "InhibitorRemoved", "o",
                                     "/org/gnome/SessionManager/Inhibitor1");
        });
    }

  private:
    static constexpr const char* kPath = "/org/gnome/SessionManager";
    static constexpr const char* kInterface = "org.gnome.SessionManager";

    static int onIsInhibited(sd_bus_message* message, void* self, sd_bus_error*) {
        auto* manager = static_cast<GnomeSessionManager*>(self);
        std::uint32_t flags = 0;
        if (sd_bus_message_read(message, "u", &flags) < 0) return -EINVAL;
        platform::MutexLock lock(manager->mutex_);
        const bool held = manager->idleInhibited_ && (flags & 8u) != 0;
        return sd_bus_reply_method_return(message, "b", held ? 1 : 0);
    }

    platform::Mutex mutex_;
    bool idleInhibited_ GUARDED_BY(mutex_) = false;
    bool started_ = false;
    sd_bus_slot* slot_ = nullptr;
    testing::BusThread bus_;
};

TEST_F(ScreensaverInterfaceTest, FollowsGnomesInhibitions) {
    GnomeSessionManager gnome;
    ASSERT_TRUE(gnome.started());
    gnome.setIdleInhibited(true);
    // Held before we came: the first question finds it.
    auto saver = make();
    ASSERT_NE(saver, nullptr);
    EXPECT_TRUE(serveUntil([&] { return saver->inhibited(); }));
    gnome.setIdleInhibited(false);
    EXPECT_TRUE(serveUntil([&] { return !saver->inhibited(); }));
    gnome.setIdleInhibited(true);
    EXPECT_TRUE(serveUntil([&] { return saver->inhibited(); }));
    EXPECT_EQ(inhibitions_, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace quillora::desktop
