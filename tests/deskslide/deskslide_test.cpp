// The slideshow library as the program uses it: loaded at run time, its
// exports found by name, its state visible in the user hive.
#include <dlfcn.h>

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "platform/registry_values.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using platform::RegistryHive;
using testing::RegistrySandbox;
using testing::TempFolder;

using Activate = std::int32_t (*)(const char*);
using NoArguments = std::int32_t (*)();
using Frequency = std::int32_t (*)(std::int32_t);

// Keys under the current user that the exports write: slideshow settings, desktop wallpaper
// settings, and the background type.
constexpr const char* kSlideshow = "Control Panel\\Personalization\\Desktop Slideshow";
constexpr const char* kDesktop = "Control Panel\\Desktop";
constexpr const char* kBackgroundType =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers";

// The RegistrySandbox and TempFolder members are made anew for each test before SetUp, and the
// library is opened per test, so every case starts from its own state.
class DeskslideTest : public ::testing::Test {
  protected:
    void SetUp() override {
        library_ = dlopen(DESKSLIDE_LIBRARY, RTLD_NOW);
        ASSERT_NE(library_, nullptr) << dlerror();
        activate = reinterpret_cast<Activate>(dlsym(library_, "ActivateWallpaper"));
        deactivate = reinterpret_cast<NoArguments>(dlsym(library_, "DeactivateWallpaper"));
        frequency = reinterpret_cast<Frequency>(dlsym(library_, "SetWallpaperRotationFrequency"));
        style = reinterpret_cast<NoArguments>(dlsym(library_, "UpdateWallpaperStyle"));
        ASSERT_TRUE(activate && deactivate && frequency && style);
    }
    void TearDown() override {
        if (library_ != nullptr) dlclose(library_);
    }
    // An empty optional means the value is absent, which the refusal test relies on to show
    // nothing was written.
    static std::optional<std::uint32_t> number(const char* key, const char* name) {
        return platform::readDwordValue(RegistryHive::CurrentUser, key, name);
    }
    static std::optional<std::string> text(const char* key, const char* name) {
        return platform::readStringValue(RegistryHive::CurrentUser, key, name);
    }

    RegistrySandbox registry;
    TempFolder wallpapers;
    void* library_ = nullptr;
    Activate activate = nullptr;
    NoArguments deactivate = nullptr, style = nullptr;
    Frequency frequency = nullptr;
};

// The interval written beforehand must survive activation, while the folder and shuffle are set by
// it.
TEST_F(DeskslideTest, ActivateSetsTheFolderWithShuffleAndKeepsTheInterval) {
    ASSERT_EQ(platform::writeDwordValue(RegistryHive::CurrentUser, kSlideshow, "Interval", 900000),
              platform::kErrorSuccess);
    EXPECT_EQ(activate(wallpapers.path().c_str()), 0);
    EXPECT_EQ(text(kSlideshow, "ImagesRootPath"), wallpapers.path());
    EXPECT_EQ(number(kSlideshow, "Shuffle"), 1u);
    EXPECT_EQ(number(kSlideshow, "Interval"), 900000u);
    EXPECT_EQ(number(kDesktop, "WallpaperEnabled"), 1u);
    EXPECT_EQ(number(kBackgroundType, "BackgroundType"), 2u);  // a slideshow shows

    // The same folder again: S_FALSE, and the options the user changed stay;
    // the slideshow shows again even after a single wallpaper replaced it.
    ASSERT_EQ(platform::writeDwordValue(RegistryHive::CurrentUser, kSlideshow, "Shuffle", 0),
              platform::kErrorSuccess);
    ASSERT_EQ(
        platform::writeDwordValue(RegistryHive::CurrentUser, kBackgroundType, "BackgroundType", 0),
        platform::kErrorSuccess);
    EXPECT_EQ(activate(wallpapers.path().c_str()), 1);
    EXPECT_EQ(number(kSlideshow, "Shuffle"), 0u);
    EXPECT_EQ(number(kBackgroundType, "BackgroundType"), 2u);

    // Another folder turns shuffle back on.
    TempFolder other;
    EXPECT_EQ(activate(other.path().c_str()), 0);
    EXPECT_EQ(number(kSlideshow, "Shuffle"), 1u);
}

// Each bad folder is refused before any write: neither the root path nor the background type
// exists afterwards. The long path is 260 characters, a slash and 259 letters.
TEST_F(DeskslideTest, ActivateRefusesWhatItCannotHandOnWhole) {
    const std::string tooLong = "/" + std::string(259, 'x');
    const std::pair<std::string, std::int32_t> cases[] = {
        {wallpapers / "missing", static_cast<std::int32_t>(0x80070002)},  // not found
        {"/tmp/\xC3(", static_cast<std::int32_t>(0x80070459)},            // not UTF-8
        {tooLong, static_cast<std::int32_t>(0x8007007A)},                 // buffer too small
    };
    for (const auto& [folder, result] : cases) {
        // Only the first 40 characters go into the trace, which keeps the long path readable.
        SCOPED_TRACE(folder.substr(0, 40));
        EXPECT_EQ(activate(folder.c_str()), result);
        EXPECT_FALSE(text(kSlideshow, "ImagesRootPath"));
        EXPECT_FALSE(number(kBackgroundType, "BackgroundType"));
    }
}

// Deactivating turns the wallpaper off and writes the colour "0 0 0"; frequency(60) stores 60000
// in Interval and turns shuffle on; the style export writes its two values as strings, not
// numbers.
TEST_F(DeskslideTest, DeactivateFrequencyAndStyle) {
    EXPECT_EQ(deactivate(), 0);
    EXPECT_EQ(number(kDesktop, "WallpaperEnabled"), 0u);
    EXPECT_EQ(text("Control Panel\\Colors", "Background"), "0 0 0");

    EXPECT_EQ(frequency(60), 0);
    EXPECT_EQ(number(kSlideshow, "Interval"), 60000u);
    EXPECT_EQ(number(kSlideshow, "Shuffle"), 1u);

    EXPECT_EQ(style(), 0);
    EXPECT_EQ(text(kDesktop, "WallpaperStyle"), "10");
    EXPECT_EQ(text(kDesktop, "TileWallpaper"), "0");
}

// A single-threaded apartment the thread already opened is used and left for its owner to close; a
// multi-threaded one makes the export answer kChangedMode instead.
TEST_F(DeskslideTest, ApartmentsOfTheCallingThread) {
    std::thread([this] {
        // Already single-threaded: the export runs and leaves it open.
        ASSERT_EQ(com::coInitialize(), com::kOk);
        EXPECT_EQ(style(), 0);
        EXPECT_EQ(com::currentApartment(), com::Apartment::SingleThreaded);
        com::coUninitialize();
        EXPECT_EQ(com::currentApartment(), com::Apartment::None);
    }).join();
    std::thread([this] {
        // Multi-threaded: refused before anything is done.
        ASSERT_EQ(com::coInitializeMultiThreaded(), com::kOk);
        EXPECT_EQ(frequency(60), com::kChangedMode);
        EXPECT_EQ(com::currentApartment(), com::Apartment::MultiThreaded);
        com::coUninitialize();
    }).join();
    // Only the refused frequency call could have written Interval, so its absence shows the
    // refusal came before any write.
    EXPECT_FALSE(number(kSlideshow, "Interval"));
    // Every export closes the apartment it opened.
    EXPECT_EQ(com::currentApartment(), com::Apartment::None);
}

// With a hive replaced by unusable text the writes fail: each export answers a negative HRESULT,
// and the file keeps exactly the text it had.
TEST_F(DeskslideTest, AHiveThatCannotBeWrittenFailsTheExport) {
    RegistrySandbox::replaceText(registry.userHive(), "broken\n");
    EXPECT_LT(frequency(60), 0);
    EXPECT_LT(style(), 0);
    EXPECT_EQ(RegistrySandbox::readText(registry.userHive()), "broken\n");
}

}  // namespace
}  // namespace quillora
