#include "desktop/wallpaper/wallpaper_duty.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_values.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

using Clock = std::chrono::steady_clock;

// Records what it is asked to show; the names in `unreadable` it refuses
// as a picture that cannot be read.
class RecordingBackEnd final : public DesktopBackEnd {
  public:
    std::string_view name() const override { return "recording"; }
    ErrorCode show(const Wallpaper& wallpaper) override {
        asked.push_back(wallpaper);
        const std::string name = std::filesystem::path(wallpaper.imagePath).filename().string();
        return unreadable.contains(name) ? ErrorCode::kFileNotOpened : ErrorCode::kSuccess;
    }

    std::set<std::string> unreadable;
    std::vector<Wallpaper> asked;
};

class WallpaperDutyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        using platform::RegistryHive;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) testing::writeFile(slides_ / name, "");
        ASSERT_EQ(platform::writeDwordValue(RegistryHive::CurrentUser, kDesktopSettingKeys[3],
                                            "BackgroundType", 2),
                  platform::kErrorSuccess);
        ASSERT_EQ(platform::writeDwordValue(RegistryHive::CurrentUser, kDesktopSettingKeys[0],
                                            "WallpaperEnabled", 1),
                  platform::kErrorSuccess);
        ASSERT_EQ(platform::writeStringValue(RegistryHive::CurrentUser, kDesktopSettingKeys[2],
                                             "ImagesRootPath", slides_.path()),
                  platform::kErrorSuccess);
    }

    static Clock::time_point nextWake(WallpaperDuty& duty) {
        Waits waits;
        duty.addWaits(waits);
        return waits.deadline.value_or(Clock::time_point::max());
    }

    testing::RegistrySandbox registry_;
    testing::TempFolder slides_;
};

// A slideshow picture that cannot be shown costs no interval: the next is
// tried on the service's next round, until one shows or every picture of
// the folder failed once; then the slideshow waits its interval.
TEST_F(WallpaperDutyTest, ASlideshowPictureThatCannotBeShownIsSkippedAtOnce) {
    struct Case {
        const char* name;
        std::set<std::string> unreadable;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"all readable", {}, {"a.jpg"}},
        {"the first unreadable", {"a.jpg"}, {"a.jpg", "b.jpg"}},
        {"two unreadable", {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg", "c.jpg"}},
        {"none readable", {"a.jpg", "b.jpg", "c.jpg"}, {"a.jpg", "b.jpg", "c.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBackEnd backEnd;
        backEnd.unreadable = c.unreadable;
        WallpaperDuty duty(backEnd);
        duty.hiveChanged();
        // The service's rounds: each wake that is due turns the slideshow.
        for (int round = 0; round < 10 && nextWake(duty) <= Clock::now(); ++round) duty.wake();
        std::vector<std::string> asked;
        for (const Wallpaper& wallpaper : backEnd.asked) {
            asked.push_back(std::filesystem::path(wallpaper.imagePath).filename().string());
            // Listed names: a link in the folder is not followed.
            EXPECT_EQ(wallpaper.source, PictureSource::FolderListing);
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_GT(nextWake(duty), Clock::now());
    }
}

// The service starts at every login: until the hive names a choice, the
// back end is never asked, whatever else happens; once the choice is
// deleted, nothing is undone nor laid out again.
class WallpaperChoiceTest : public ::testing::Test {
  protected:
    static void write(std::string_view key, std::string_view name, const std::string& text) {
        ASSERT_EQ(platform::writeStringValue(platform::RegistryHive::CurrentUser, key, name, text),
                  platform::kErrorSuccess);
    }
    static void deleteEveryChoice() {
        for (const std::string_view key : kDesktopSettingKeys) {
            (void)platform::regDeleteKey(platform::RegistryHive::CurrentUser,
                                         std::u16string(key.begin(), key.end()));
        }
    }
    std::vector<std::string> asked() const {
        std::vector<std::string> paths;
        for (const Wallpaper& wallpaper : backEnd_.asked) paths.push_back(wallpaper.imagePath);
        return paths;
    }

    testing::RegistrySandbox registry_;
    testing::TempFolder pictures_;
    RecordingBackEnd backEnd_;
    WallpaperDuty duty_{backEnd_};
};

TEST_F(WallpaperChoiceTest, NothingIsShownUntilTheHiveNamesAChoice) {
    duty_.hiveChanged();
    duty_.screenChanged();
    // How a choice would show, but no choice.
    write(kDesktopSettingKeys[0], "WallpaperStyle", "0");
    write(kDesktopSettingKeys[1], "Background", "0 0 0");
    duty_.hiveChanged();
    duty_.screenChanged();
    EXPECT_EQ(asked(), std::vector<std::string>{});

    const std::string picture = pictures_ / "a.jpg";
    write(kDesktopSettingKeys[0], "Wallpaper", picture);
    duty_.hiveChanged();
    EXPECT_EQ(asked(), std::vector<std::string>{picture});
}

// A wallpaper chosen while the desktop's service was away failed to show;
// the back end that comes with the service is asked for that one, not for
// the one shown before.
TEST_F(WallpaperChoiceTest, ANewBackEndShowsWhatTheOldOneFailedToShow) {
    for (const char* name : {"a.jpg", "b.jpg"}) testing::writeFile(pictures_ / name, "");
    write(kDesktopSettingKeys[0], "Wallpaper", pictures_ / "a.jpg");
    duty_.hiveChanged();
    backEnd_.unreadable = {"b.jpg"};  // the desktop is away
    write(kDesktopSettingKeys[0], "Wallpaper", pictures_ / "b.jpg");
    duty_.hiveChanged();
    backEnd_.unreadable.clear();  // and back
    backEnd_.asked.clear();
    duty_.backEndChanged();
    EXPECT_EQ(asked(), std::vector<std::string>{pictures_ / "b.jpg"});
}

TEST_F(WallpaperChoiceTest, AChoiceDeletedUndoesNothing) {
    for (const char* name : {"a.jpg", "b.jpg"}) testing::writeFile(pictures_ / name, "");
    const struct {
        const char* name;
        std::function<void()> choose;
    } cases[] = {
        {"a wallpaper", [&] { write(kDesktopSettingKeys[0], "Wallpaper", pictures_ / "a.jpg"); }},
        {"a slideshow",
         [&] {
             ASSERT_EQ(platform::writeDwordValue(platform::RegistryHive::CurrentUser,
                                                 kDesktopSettingKeys[3], "BackgroundType", 2),
                       platform::kErrorSuccess);
             write(kDesktopSettingKeys[2], "ImagesRootPath", pictures_.path());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backEnd_.asked.clear();
        c.choose();
        duty_.hiveChanged();
        ASSERT_EQ(asked(), std::vector<std::string>{pictures_ / "a.jpg"});

        deleteEveryChoice();
        duty_.hiveChanged();
        duty_.screenChanged();
        // No turn is waited for: a slideshow stops where it is.
        Waits waits;
        duty_.addWaits(waits);
        EXPECT_FALSE(waits.deadline.has_value());
        EXPECT_EQ(asked(), std::vector<std::string>{pictures_ / "a.jpg"});
    }
}

}  // namespace
}  // namespace quillora::desktop
