// Wallpaper rotation in the real assistant, with waits shortened through
// QUILLORA_TEST_TIME_DIVISOR (the interval stays 60 s by the rules; a turn
// then lasts 300 ms).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "common/assistant_command.h"
#include "common/data_folder.h"
#include "common/desktop_control.h"
#include "common/text.h"
#include "platform/file_lock.h"
#include "platform/registry.h"
#include "platform/wallpaper_parameters.h"
#include "platform/win32_error.h"
#include "tests/assistant/assistant_process_fixture.h"
#include "tests/support/x_server.h"

namespace quillora::testing {
namespace {

constexpr const char* kDesktopKey = "Control Panel\\Desktop";

// Whether every thread of `pid` is stopped (state T in its stat line).
bool allThreadsStopped(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        const std::string stat = readFile(task.path() / "stat");
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] != 'T') {
            return false;
        }
    }
    return true;
}

class RotationTest : public AssistantProcessTest {
  protected:
    void SetUp() override {
        AssistantProcessTest::SetUp();
        std::filesystem::create_directories(images_);
        setText(kDesktopKey, "Wallpaper", "");
        setText(kAssistantKey, "ImageFolder", images_);
        setDword(kAssistantKey, "IntervalSeconds", 60);
    }

    std::unique_ptr<BackgroundProcess> startRotating() {
        setDword(kAssistantKey, "Activation", 1);
        return startRunningAssistant({{"QUILLORA_TEST_TIME_DIVISOR", "200"}});
    }

    // The folder's images in the order the file system lists them.
    std::vector<std::string> listed() const {
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(images_)) {
            paths.push_back(entry.path().string());
        }
        return paths;
    }

    // The first `count` wallpapers the assistant sets after `from`, each a
    // change of the value (the deals below never repeat an image back to
    // back). One set before the watch begins is still seen.
    std::vector<std::string> nextWallpapers(std::size_t count, const std::string& from = "") {
        namespace reg = platform;
        std::vector<std::string> seen;
        reg::RegistryKey key;
        EXPECT_EQ(reg::regOpenKey(reg::RegistryHive::CurrentUser, u"Control Panel\\Desktop",
                                  reg::kKeyRead, key),
                  reg::kErrorSuccess);
        std::string last = from;
        while (seen.size() < count) {
            reg::WaitableEvent event(reg::WaitableEvent::ResetMode::Manual);
            EXPECT_EQ(reg::regNotifyChangeKeyValue(key, event), reg::kErrorSuccess);
            const std::string now = text(kDesktopKey, "Wallpaper").value_or("");
            if (now != last) {
                seen.push_back(now);
                last = now;
                continue;
            }
            if (reg::waitForAny({&event}, std::chrono::seconds(10)).outcome !=
                reg::WaitResult::Outcome::Signalled) {
                ADD_FAILURE() << "no wallpaper change";
                break;
            }
        }
        return seen;
    }

    std::string images_ = temp_ / "images";
};

// With the engine seeded 5489, three images listed as a, b, c are dealt
// c a b | a c b | c b a: every pass deals each once, each run the same.
TEST_F(RotationTest, PassesDealEveryImageOnceInTheSameOrderEachRun) {
    for (const char* name : {"one.jpg", "two.JPG", "three.jpg", "notes.txt", "four.jpeg"}) {
        writeFile(images_ + "/" + name, "image");
    }
    std::vector<std::string> images;
    for (const auto& path : listed()) {
        if (path.ends_with(".jpg") || path.ends_with(".JPG")) images.push_back(path);
    }
    ASSERT_EQ(images.size(), 3u);
    const auto& a = images[0];
    const auto& b = images[1];
    const auto& c = images[2];
    const std::vector<std::string> expected = {c, a, b, a, c, b, c, b, a};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        setText(kDesktopKey, "Wallpaper", "");
        auto assistant = startRotating();
        EXPECT_EQ(nextWallpapers(expected.size()), expected);
        quit(*assistant);
    }
}

// What the assistant sets reaches the desktop: it starts quillora-desktop,
// the one beside it, for the display when none runs, and the service shows
// the wallpaper (through the back end that only logs).
TEST_F(RotationTest, TheWallpaperItSetsStartsTheDesktopService) {
    XServer display;
    ASSERT_TRUE(display.running());
    writeFile(images_ + "/a.jpg", "image");
    setDword(kAssistantKey, "Activation", 1);
    auto assistant = startRunningAssistant(
        {{"QUILLORA_TEST_TIME_DIVISOR", "200"}, {"QUILLORA_DESKTOP", "none"}});
    const std::string log =
        temp_ / "data/" + std::string(kDataFolderName) + "/Logs/quillora-desktop.log";
    EXPECT_TRUE(eventually([&] {
        return readFile(log).find("show \"" + images_ + "/a.jpg\"") != std::string::npos;
    })) << readFile(log);
    EXPECT_TRUE(platform::isFileLockHeld(desktopLockPath(display.display())));
    quit(*assistant);
}

TEST_F(RotationTest, AWallpaperFromElsewhereSwitchesRotationOff) {
    writeFile(images_ + "/a.jpg", "image");
    writeFile(images_ + "/b.jpg", "image");
    writeFile(temp_ / "mine.jpg", "image");
    auto assistant = startRotating();
    ASSERT_EQ(nextWallpapers(1).size(), 1u);
    ASSERT_EQ(platform::setDeskWallpaper(utf8ToWide(temp_ / "mine.jpg"), 3),
              platform::kErrorSuccess);
    EXPECT_TRUE(eventually([&] { return dword(kAssistantKey, "Activation") == 0u; }));
    EXPECT_TRUE(lastBalloonBecomes("Wallpaper rotation deactivated"));
    EXPECT_EQ(text(kDesktopKey, "Wallpaper"), temp_ / "mine.jpg");
    quit(*assistant);
}

// Missing files (here: links to nothing) are passed over for the next image
// within the same turn, so the one real image is always what is set.
// Rotation switched off and on again at once, with new images in between:
// the watcher sees the writes even when both landed before it looked (the
// assistant is held stopped meanwhile), and the rotation goes on with the
// new images.
TEST_F(RotationTest, OffAndOnAgainAtOnceTakesTheNewImages) {
    writeFile(images_ + "/old.jpg", "image");
    auto assistant = startRotating();
    ASSERT_EQ(nextWallpapers(1), std::vector<std::string>{images_ + "/old.jpg"});
    std::filesystem::remove(images_ + "/old.jpg");
    writeFile(images_ + "/new.jpg", "image");
    {
        // Stopped while not in the middle of a write of its own, which would
        // hold the hive's lock.
        const int lock = ::open((temp_ / "registry/HKEY_CURRENT_USER.reg.lock").c_str(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        ASSERT_EQ(::kill(assistant->pid(), SIGSTOP), 0);
        // kill() only sends the stop: a thread still running could take the
        // lock the moment it is free and be stopped holding it.
        EXPECT_TRUE(eventually([&] { return allThreadsStopped(assistant->pid()); }));
        ::close(lock);
    }
    setDword(kAssistantKey, "Activation", 0);
    setDword(kAssistantKey, "Activation", 1);
    ASSERT_EQ(::kill(assistant->pid(), SIGCONT), 0);
    EXPECT_EQ(nextWallpapers(1, images_ + "/old.jpg"),
              std::vector<std::string>{images_ + "/new.jpg"});
    quit(*assistant);
}

TEST_F(RotationTest, MissingFilesArePassedOver) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) {
        std::filesystem::create_symlink(temp_ / "gone.jpg", images_ + "/" + name);
    }
    writeFile(images_ + "/real.jpg", "image");
    auto assistant = startRotating();
    EXPECT_EQ(nextWallpapers(1), std::vector<std::string>{images_ + "/real.jpg"});
    EXPECT_EQ(dword(kAssistantKey, "Activation"), 1u);
    quit(*assistant);
}

TEST_F(RotationTest, WithoutImagesTheWallpaperGoesAndTheBackgroundTurnsBlack) {
    writeFile(temp_ / "old.jpg", "image");
    const struct {
        const char* name;
        std::string folder;
        std::uint32_t activation;
    } cases[] = {
        {"empty folder", images_, 1},
        {"missing folder", temp_ / "nowhere", 1},
        {"rotation off", images_, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setText(kDesktopKey, "Wallpaper", temp_ / "old.jpg");
        setText("Control Panel\\Colors", "Background", "10 20 30");
        setText(kAssistantKey, "ImageFolder", c.folder);
        setDword(kAssistantKey, "Activation", c.activation);
        auto assistant = startRunningAssistant();
        EXPECT_TRUE(eventually([&] { return text(kDesktopKey, "Wallpaper") == ""; }));
        EXPECT_TRUE(
            eventually([&] { return text("Control Panel\\Colors", "Background") == "0 0 0"; }));
        quit(*assistant);
    }
}

// From Windows 8 on the desktop's own slideshow rotates: the assistant only
// keeps the settings and shows the state.
TEST_F(RotationTest, FromWindows8OnTheAssistantNeverSetsAWallpaper) {
    writeFile(images_ + "/a.jpg", "image");
    setText(kDesktopKey, "Wallpaper", temp_ / "mine.jpg");
    setDword(kAssistantKey, "Activation", 1);
    auto assistant = startRunningAssistant({{"QUILLORA_OS_VERSION", "10.0"}});
    command(SetRotationInterval, 3600);
    EXPECT_TRUE(lastBalloonBecomes("Rotate Wallpaper Every:1 Hour"));
    EXPECT_EQ(text(kDesktopKey, "Wallpaper"), temp_ / "mine.jpg");
    EXPECT_EQ(dword(kAssistantKey, "Activation"), 1u);
    quit(*assistant);
}

}  // namespace
}  // namespace quillora::testing
