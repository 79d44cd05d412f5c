/*
 * Tests how the desktop back end is picked and built. chooseBackEnd takes the QUILLORA_DESKTOP
 * override when it is a known name, or else the first recognised entry of the colon-separated
 * XDG_CURRENT_DESKTOP, and returns a BackEndChoice; createBackEnd builds that back end, or logs
 * why it cannot and calls the supplied X11 factory. A LogCapture per case lets each expectation
 * also fix how many messages were written.
 */
#include "desktop/back_ends/back_end_choice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/desktop/back_ends/recording_plasma_shell.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

// Expected choices: the three GSettings desktops differ only in the schema description they point
// to; the other kinds carry no schema pointer.
constexpr BackEndChoice kGnome{BackEndKind::GSettings, &kGnomeBackground};
constexpr BackEndChoice kCinnamon{BackEndKind::GSettings, &kCinnamonBackground};
constexpr BackEndChoice kMate{BackEndKind::GSettings, &kMateBackground};
constexpr BackEndChoice kXfce{BackEndKind::Xfconf, nullptr};
constexpr BackEndChoice kKde{BackEndKind::Plasma, nullptr};
constexpr BackEndChoice kX11{BackEndKind::X11, nullptr};
constexpr BackEndChoice kNone{BackEndKind::None, nullptr};
constexpr BackEndChoice kLxqt{BackEndKind::Lxqt, nullptr};
constexpr BackEndChoice kLxde{BackEndKind::Lxde, nullptr};

// Counts matching lines rather than finding one, so a message logged twice fails the case.
std::size_t linesContaining(const testing::LogCapture& log, const std::string& part) {
    const std::vector<std::string> lines = log.lines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
        return l.find(part) != std::string::npos;
    }));
}

// Names match without regard to case; an unknown override is logged once and ignored in favour of
// XDG_CURRENT_DESKTOP, and a list with no known entry, empty included, chooses X11. Unity counts
// as GNOME, Pantheon as nothing.
TEST(BackEndChoiceTest, FollowsTheOverrideThenTheFirstKnownDesktop) {
    struct Case {
        DesktopEnvironment environment;
        BackEndChoice expected;
        bool logsUnknownOverride;
    };
    const Case cases[] = {
        {{"", "GNOME"}, kGnome, false},
        {{"", "ubuntu:GNOME"}, kGnome, false},
        {{"", "GNOME-Classic:GNOME"}, kGnome, false},
        {{"", "Unity"}, kGnome, false},
        {{"", "Budgie:GNOME"}, kGnome, false},
        {{"", "X-Cinnamon"}, kCinnamon, false},
        {{"", "Cinnamon"}, kCinnamon, false},
        {{"", "MATE"}, kMate, false},
        {{"", "XFCE"}, kXfce, false},
        {{"", "KDE"}, kKde, false},
        {{"", "kde"}, kKde, false},
        {{"", "Pantheon"}, kX11, false},
        {{"", "LXQt:KDE"}, kLxqt, false},
        {{"", "Pantheon:LXDE"}, kLxde, false},
        {{"", "lxqt"}, kLxqt, false},
        {{"", ":"}, kX11, false},
        {{"", ""}, kX11, false},
        {{"xfce", "GNOME"}, kXfce, false},
        {{"gnome", "KDE"}, kGnome, false},
        {{"kde", ""}, kKde, false},
        {{"lxqt", "GNOME"}, kLxqt, false},
        {{"LXDE", "LXQt"}, kLxde, false},
        {{"x11", "GNOME"}, kX11, false},
        {{"none", "GNOME"}, kNone, false},
        {{"NONE", "GNOME"}, kNone, false},
        {{"mate", "XFCE"}, kXfce, true},
        {{"wayland", ""}, kX11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("QUILLORA_DESKTOP=" + c.environment.quilloraDesktop +
                     " XDG_CURRENT_DESKTOP=" + c.environment.xdgCurrentDesktop);
        testing::LogCapture log;
        EXPECT_EQ(chooseBackEnd(c.environment), c.expected);
        EXPECT_EQ(
            linesContaining(log, "QUILLORA_DESKTOP=" + c.environment.quilloraDesktop +
                                     " is not one of gnome, xfce, kde, lxqt, lxde, x11, none"),
            c.logsUnknownOverride ? 1u : 0u);
    }
}

// Stands in for the X11 back end, which has a display to paint.
class StandInX11BackEnd final : public DesktopBackEnd {
  public:
    // Gives the name the cases expect for an X11 result; show does nothing and reports success.
    std::string_view name() const override { return "x11"; }
    ErrorCode show(const Wallpaper&) override { return ErrorCode::kSuccess; }
};

// What each choice makes on the case's private bus: GNOME's and MATE's
// schemas are in the sandbox's schema folder, Cinnamon's is not (whether
// the machine has it installed or not),
// xfconf can be started, and no Plasma shell runs unless the case starts
// the recording one.
TEST(BackEndChoiceTest, MakesTheChosenBackEndOrFallsBackToX11) {
    // Points the back ends at the settings module built for these tests; the last test sets a path
    // that does not exist instead.
    const testing::ScopedEnv module("QUILLORA_DESKTOP_SETTINGS_MODULE",
                                    QUILLORA_DESKTOP_SETTINGS_MODULE_PATH);
    struct Case {
        DesktopEnvironment environment;
        bool withPlasmaShell;
        const char* made;            // null: no back end
        const char* fallbackReason;  // null: no fallback
    };
    const Case cases[] = {
        {{"", "GNOME"}, false, "gnome", nullptr},
        {{"", "MATE"}, false, "gnome", nullptr},
        {{"xfce", ""}, false, "xfce", nullptr},
        {{"", "KDE"}, true, "kde", nullptr},
        {{"x11", "GNOME"}, false, "x11", nullptr},
        {{"", "Openbox"}, false, "x11", nullptr},
        {{"none", "GNOME"}, false, nullptr, nullptr},
        {{"", "X-Cinnamon"},
         false,
         "x11",
         "The GNOME settings back end is not available (the GSettings schema "
         "org.cinnamon.desktop.background is not installed): using the X11 back end"},
        {{"", "KDE"},
         false,
         "x11",
         "The KDE Plasma back end is not available (no Plasma shell (org.kde.plasmashell) on "
         "the session bus): using the X11 back end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("QUILLORA_DESKTOP=" + c.environment.quilloraDesktop +
                     " XDG_CURRENT_DESKTOP=" + c.environment.xdgCurrentDesktop);
        // The recording Plasma shell runs only in the case that asks for it, so the KDE case
        // without it finds no shell and falls back.
        std::optional<testing::RecordingPlasmaShell> shell;
        if (c.withPlasmaShell) shell.emplace();
        testing::LogCapture log;
        int x11Made = 0;
        // The first callable supplies one 800 by 600 monitor; the second is the X11 factory,
        // counted so each case checks it runs once for an x11 result and never otherwise,
        // including the none choice.
        const auto backEnd = createBackEnd(
            c.environment,
            [] {
                return std::vector<Monitor>{{"DUMMY0", 0, 0, 800, 600}};
            },
            [&x11Made] {
                ++x11Made;
                return std::make_unique<StandInX11BackEnd>();
            });
        if (c.made == nullptr) {
            EXPECT_EQ(backEnd, nullptr);
        } else {
            ASSERT_NE(backEnd, nullptr);
            EXPECT_EQ(backEnd->name(), c.made);
        }
        EXPECT_EQ(x11Made, c.made != nullptr && std::string_view(c.made) == "x11" ? 1 : 0);
        // A fallback writes exactly one "not available" line with its reason in brackets; cases
        // without a fallback write none.
        EXPECT_EQ(linesContaining(log, "not available"), c.fallbackReason != nullptr ? 1u : 0u);
        if (c.fallbackReason != nullptr) {
            EXPECT_TRUE(log.contains(c.fallbackReason));
        }
    }
}

// Without the settings module the desktop still gets its wallpaper.
TEST(BackEndChoiceTest, AMissingSettingsModuleFallsBackToX11) {
    // A module path that cannot be loaded makes the GNOME choice fall back, and the message names
    // that path.
    const testing::ScopedEnv module("QUILLORA_DESKTOP_SETTINGS_MODULE", "/nowhere/settings.so");
    testing::LogCapture log;
    const auto backEnd = createBackEnd(
        {"", "GNOME"}, [] { return std::vector<Monitor>{}; },
        [] { return std::make_unique<StandInX11BackEnd>(); });
    ASSERT_NE(backEnd, nullptr);
    EXPECT_EQ(backEnd->name(), "x11");
    EXPECT_EQ(linesContaining(log,
                              "The GNOME settings back end is not available (its module "
                              "/nowhere/settings.so cannot be loaded): using the X11 back end"),
              1u);
}

}  // namespace
}  // namespace quillora::desktop
