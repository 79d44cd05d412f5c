/*
 * Tests the wallpaper rotator against a sandboxed registry hive and a temporary data folder. Each
 * test writes raw values under the assistant's key, then has a rotator load or change its
 * settings. It checks what the rotator holds, what it stored back and which error codes it sent to
 * a recording tray. IntervalTest checks the seconds-to-milliseconds rule on its own. A rotator is
 * built only after the sandbox is up, because construction creates the key and throws when it
 * cannot.
 */
#include "assistant/wallpaper_rotator.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "assistant/assistant_tray.h"
#include "common/registry.h"
#include "common/text.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora::assistant {
namespace {

using testing::RegistrySandbox;
using testing::ScopedEnv;
using testing::TempFolder;

// Remembers the errors the rotator reports instead of showing balloons.
class RecordingTray : public AssistantTray {
  public:
    // Keeps each code in call order, so a test can compare the whole sequence at once.
    void notifyError(int code) override { errors.push_back(code); }
    std::vector<int> errors;
};

class WallpaperRotatorTest : public ::testing::Test {
  protected:
    // Creates the key if needed and writes the bytes unchanged with the given type, so tests can
    // store values of the wrong type or length.
    void setValue(std::u16string_view name, std::uint32_t type, std::vector<std::byte> data) {
        platform::RegistryKey key;
        ASSERT_EQ(platform::regCreateKey(platform::RegistryHive::CurrentUser,
                                         utf8ToWide(AssistantKey), platform::kKeySetValue, key),
                  platform::kErrorSuccess);
        ASSERT_EQ(platform::regSetValue(key, name, type, data.data(),
                                        static_cast<std::uint32_t>(data.size())),
                  platform::kErrorSuccess);
    }
    void setDword(std::u16string_view name, std::uint32_t value) {
        setValue(name, platform::kRegDword, testing::dwordBytes(value));
    }
    // Reads back what the rotator stored; empty when the value is missing or the read fails, for
    // example once the hive is broken.
    std::optional<std::uint32_t> storedDword(const char* name) {
        std::uint32_t value = 0;
        if (readRegistryDword(RegistryHive::CurrentUser, AssistantKey, name, value) !=
            ErrorCode::kSuccess) {
            return std::nullopt;
        }
        return value;
    }
    // Overwrites the user hive file with text that is no hive, so every later create, read or
    // write under the current user fails.
    void breakTheHive() { RegistrySandbox::replaceText(registry_.userHive(), "this is no hive\n"); }

    RegistrySandbox registry_;
    TempFolder data_;
    // Points the data home at the temporary folder, which the fallback image folder is built from;
    // data_ must be declared above this member because members are initialised in declaration
    // order.
    ScopedEnv dataEnv_{"XDG_DATA_HOME", data_.path()};
    // Shared with each rotator under test, so the test can read the errors it reported.
    std::shared_ptr<RecordingTray> tray_ = std::make_shared<RecordingTray>();
};

TEST(IntervalTest, SecondsBecomeMillisecondsWrappedThenLimited) {
    // Seconds are multiplied by 1000 in 32-bit unsigned arithmetic, wrapping modulo 2^32, and only
    // then limited to 60 000..86 400 000 ms. For example, 4 295 567 × 1000 = 4 295 567 000, minus
    // 4 294 967 296 leaves 599 704, which is inside the range and stays; 4 294 968 leaves 704,
    // which rises to the minimum.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 60'000},
        {30, 60'000},
        {59, 60'000},
        {60, 60'000},
        {61, 61'000},
        {600, 600'000},
        {86'400, 86'400'000},
        {86'401, 86'400'000},
        {90'000, 86'400'000},
        {4'294'968, 60'000},       // wraps to 704 ms
        {4'295'567, 599'704},      // wraps into the allowed range and stays
        {0xFFFFFFFF, 86'400'000},  // wraps to 4 294 966 296 ms
    };
    for (const auto& [seconds, ms] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(intervalMsFromSeconds(seconds), ms);
    }
}

TEST_F(WallpaperRotatorTest, LoadsTheIntervalAsStoredWhenRotationIsOn) {
    setDword(u"Activation", 1);
    const struct {
        const char* name;
        std::optional<std::uint32_t> stored;
        std::uint32_t seconds;
    } cases[] = {
        {"missing", std::nullopt, 1800},
        {"0", 0, 60},
        {"30", 30, 60},
        {"600", 600, 600},
        {"90000", 90000, 86400},
        {"wrapping", 4'295'567, 599},
    };
    // One rotator loads every case in turn, so each loadSettings rereads the interval instead of
    // keeping the last one. A missing value gives 1800 s. The reported seconds are the limited
    // milliseconds divided by 1000, so the wrapping case's 599 704 ms reads as 599.
    WallpaperRotator rotator(tray_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            setDword(u"IntervalSeconds", *c.stored);
        } else {
            (void)deleteRegistryValue(RegistryHive::CurrentUser, AssistantKey, "IntervalSeconds");
        }
        rotator.loadSettings();
        EXPECT_TRUE(rotator.isActive());
        EXPECT_EQ(rotator.intervalSeconds(), c.seconds);
    }
}

// Activation is read as four bytes whatever its type; with rotation off the
// folder and interval keep what they had (at first: empty, 5 s).
TEST_F(WallpaperRotatorTest, ActivationDecidesWhetherAnythingElseIsRead) {
    setDword(u"IntervalSeconds", 600);
    setValue(u"ImageFolder", platform::kRegSz, testing::utf16Bytes(u"/pictures"));
    // Each case uses a fresh rotator, so the inactive rows see its initial 5 s and empty folder.
    // Any nonzero four bytes switch rotation on, while text longer than four bytes counts as off.
    const struct {
        const char* name;
        std::optional<std::pair<std::uint32_t, std::vector<std::byte>>> value;
        bool active;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"dword 0", std::pair{platform::kRegDword, testing::dwordBytes(0)}, false},
        {"binary 0 0 0 0", std::pair{platform::kRegBinary, testing::bytes({0, 0, 0, 0})}, false},
        {"text too long for 4 bytes", std::pair{platform::kRegSz, testing::utf16Bytes(u"12")},
         false},
        {"dword 7", std::pair{platform::kRegDword, testing::dwordBytes(7)}, true},
        {"binary 1 0 0 0", std::pair{platform::kRegBinary, testing::bytes({1, 0, 0, 0})}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallpaperRotator rotator(tray_);
        if (c.value) {
            setValue(u"Activation", c.value->first, c.value->second);
        } else {
            (void)deleteRegistryValue(RegistryHive::CurrentUser, AssistantKey, "Activation");
        }
        rotator.loadSettings();
        EXPECT_EQ(rotator.isActive(), c.active);
        EXPECT_EQ(rotator.intervalSeconds(), c.active ? 600u : 5u);
        EXPECT_EQ(rotator.imageFolder(), c.active ? u"/pictures" : u"");
    }
}

TEST_F(WallpaperRotatorTest, ImageFolderFallsBackToTheWallpapersFolder) {
    setDword(u"Activation", 1);
    // The fallback is the data home set by dataEnv_ followed by this fixed subpath.
    const std::u16string fallback = utf8ToWide(data_.path()) + u"/RirUzuzezUrizi/wallpapers";
    const std::u16string longest(1023, u'x');  // 2048 bytes with its terminator
    const struct {
        const char* name;
        std::optional<std::vector<std::byte>> value;
        std::u16string folder;
    } cases[] = {
        {"missing", std::nullopt, fallback},
        {"set", testing::utf16Bytes(u"/home/someone/Bilder \u00e4"),
         u"/home/someone/Bilder \u00e4"},
        {"up to the first NUL", testing::utf16Bytes(std::u16string(u"/a\0/b", 5)), u"/a"},
        {"longest", testing::utf16Bytes(longest), longest},
        {"too long", testing::utf16Bytes(longest + u"x"), fallback},
    };
    // One rotator reads every case, and text ends at its first NUL. The too-long row follows the
    // longest one, so it also shows that a rejected value falls back rather than keeping the
    // previous folder.
    WallpaperRotator rotator(tray_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value) {
            setValue(u"ImageFolder", platform::kRegSz, *c.value);
        } else {
            (void)deleteRegistryValue(RegistryHive::CurrentUser, AssistantKey, "ImageFolder");
        }
        rotator.loadSettings();
        EXPECT_EQ(rotator.imageFolder(), c.folder);
    }
}

TEST_F(WallpaperRotatorTest, SetIntervalStoresTheNumberAndLimitsTheTimer) {
    WallpaperRotator rotator(tray_);
    rotator.setInterval(600);
    EXPECT_EQ(storedDword("IntervalSeconds"), 600u);
    EXPECT_EQ(rotator.intervalSeconds(), 600u);
    // The number goes to the registry as given, so -1 is stored as 0xFFFFFFFF. Its timer wraps to
    // 4 294 966 296 ms and is limited to 86 400 s, while 10 s rises to 60 s.
    rotator.setInterval(-1);
    EXPECT_EQ(storedDword("IntervalSeconds"), 0xFFFFFFFFu);
    EXPECT_EQ(rotator.intervalSeconds(), 86400u);
    rotator.setInterval(10);
    EXPECT_EQ(storedDword("IntervalSeconds"), 10u);
    EXPECT_EQ(rotator.intervalSeconds(), 60u);
    EXPECT_TRUE(tray_->errors.empty());
}

// A refused write is reported; the timer still follows the interval, the
// state does not follow the toggle.
TEST_F(WallpaperRotatorTest, RefusedWritesAreReportedToTheTray) {
    WallpaperRotator rotator(tray_);
    // toggleActivation returns the new state, and each successful toggle is stored as 1 or 0.
    EXPECT_TRUE(rotator.toggleActivation());
    EXPECT_EQ(storedDword("Activation"), 1u);
    EXPECT_FALSE(rotator.toggleActivation());
    EXPECT_EQ(storedDword("Activation"), 0u);
    // Once the hive is broken, the toggle's write fails, so it returns false and the state stays
    // off; that failure is reported as 2. setInterval's failed write is then reported as 1, yet
    // the timer still takes 3600 s.
    breakTheHive();
    EXPECT_FALSE(rotator.toggleActivation());
    EXPECT_FALSE(rotator.isActive());
    rotator.setInterval(3600);
    EXPECT_EQ(rotator.intervalSeconds(), 3600u);
    EXPECT_EQ(tray_->errors, (std::vector<int>{2, 1}));
}

TEST_F(WallpaperRotatorTest, AKeyThatCannotBeMadeFailsConstruction) {
    // Construction creates the key, so with a broken hive the constructor throws this
    // runtime_error and no rotator exists.
    breakTheHive();
    try {
        WallpaperRotator rotator(tray_);
        ADD_FAILURE() << "constructed";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "unable to create registry under current user");
    }
}

TEST_F(WallpaperRotatorTest, NoImagesRemoveTheWallpaperEvenWithRotationOn) {
    setDword(u"Activation", 1);
    // The folder lies under the temporary data folder and is never created, so it holds no images.
    setValue(u"ImageFolder", platform::kRegSz, testing::utf16Bytes(utf8ToWide(data_ / "empty")));
    // An old wallpaper is stored first so that clearing it can be seen.
    ASSERT_EQ(writeRegistryString(RegistryHive::CurrentUser, "Control Panel\\Desktop", "Wallpaper",
                                  "/old.jpg"),
              ErrorCode::kSuccess);
    WallpaperRotator rotator(tray_);
    rotator.loadSettings();
    // With no images, applyState empties the desktop wallpaper value and sets the background
    // colour text to "0 0 0", even though rotation is on.
    rotator.applyState();
    EXPECT_EQ(readRegistryString(RegistryHive::CurrentUser, "Control Panel\\Desktop", "Wallpaper"),
              "");
    EXPECT_EQ(readRegistryString(RegistryHive::CurrentUser, "Control Panel\\Colors", "Background"),
              "0 0 0");
}

}  // namespace
}  // namespace quillora::assistant
