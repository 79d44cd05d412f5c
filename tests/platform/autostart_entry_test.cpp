/*
 * Tests how an autostart entry is placed in the user's configuration home: userAutostartFolder
 * finds the folder from XDG_CONFIG_HOME or HOME, autostartEntryText gives text that
 * desktop-file-validate accepts and that gio launch runs, and addAutostartEntry lays that text
 * there. Each test runs with HOME and XDG_CONFIG_HOME pointed into a fresh temporary folder, which
 * the ScopedEnv members set and later put back. addAutostartEntry is held to three rules: the
 * folders it makes are private to the user, it never replaces a file already present, and a
 * rejected entry leaves nothing made.
 */
#include "platform/autostart_entry.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/background_process.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::readFile;
using testing::runChild;
using testing::ScopedEnv;
using testing::TempFolder;

// Names one level deep only; the tests use it to show that no temporary file is left beside the
// entry.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class AutostartEntryTest : public ::testing::Test {
  protected:
    // Every entry here is named probe.desktop and carries the one argument /onWindowsStart; the
    // tests change only the program path, or a copy's fields.
    AutostartEntry entryFor(const std::string& program) const {
        return {"probe.desktop",     "Probe",   "Records how it was started", program,
                {"/onWindowsStart"}, "quillora"};
    }
    std::string folder() const { return home_ / "config/autostart"; }

    TempFolder home_;
    // These members must stay declared after home_, since they are built from its path.
    ScopedEnv homeVariable_{"HOME", home_.path()};
    ScopedEnv config_{"XDG_CONFIG_HOME", home_ / "config"};
};

TEST_F(AutostartEntryTest, TheFolderIsTheConfigurationHomesAutostartFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> configHome;
        std::string folder;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME", home_ / "elsewhere/", home_ / "elsewhere/autostart"},
        {"unset", std::nullopt, home_ / ".config/autostart"},
        {"empty", "", home_ / ".config/autostart"},
        {"relative, which the base directory rules ignore", "config", home_ / ".config/autostart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A nullopt value unsets the variable for the case, for the "unset" row.
        ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        std::string folder;
        ASSERT_EQ(userAutostartFolder(folder), kErrorSuccess);
        EXPECT_EQ(folder, c.folder);
    }
}

// The entry as the desktops read it: the validator accepts it, and GLib,
// which GNOME's and other sessions start entries with, runs the program at
// its path with the switch, whatever the path holds that the format quotes.
TEST_F(AutostartEntryTest, TheSessionRunsTheProgramAtAnyPathWithTheSwitch) {
    // Each folder name holds characters that a shell or the entry format treats specially, so the
    // Exec line's quoting must carry the path through unchanged.
    for (const std::string folderName :
         {"plain", "with blanks", "with $dollar `tick` \"quotes\" 'apostrophes'",
          "with \\ backslash", "with ; & | * ? # ( ) < > ~"}) {
        SCOPED_TRACE(folderName);
        TempFolder install;
        const std::string program = install / folderName + "/recorder";
        fs::create_directories(install / folderName);
        fs::copy_file(testing::testProgramFolder() + "/argument_recorder", program);
        const std::string entry = install / "probe.desktop";
        testing::writeFile(entry, autostartEntryText(entryFor(program)));

        ChildResult validate = runChild("/usr/bin/desktop-file-validate", {entry});
        EXPECT_EQ(validate.exitCode, 0) << validate.out << validate.err;
        EXPECT_EQ(validate.out + validate.err, "");
        // The launch runs with no session bus address and no display in its environment.
        ChildResult launch =
            runChild("/usr/bin/gio", {"launch", entry},
                     {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"DISPLAY", std::nullopt}});
        EXPECT_EQ(launch.exitCode, 0) << launch.err << readFile(entry);
        const std::string arguments = install / folderName + "/arguments.txt";
        // gio may return before the program has written its record; a final line break marks the
        // record complete.
        EXPECT_TRUE(testing::eventually([&] { return readFile(arguments).ends_with("\n"); }));
        EXPECT_EQ(readFile(arguments), "run\n/onWindowsStart\n");
    }
}

TEST_F(AutostartEntryTest, AddingLaysTheWholeFileReadableByAllInFoldersItMakes) {
    // The configuration home does not exist yet, so adding must create it and the autostart folder
    // below it.
    ASSERT_FALSE(fs::exists(home_ / "config"));
    ASSERT_EQ(addAutostartEntry(entryFor("/opt/probe")), kErrorSuccess);

    const std::string path = folder() + "/probe.desktop";
    EXPECT_EQ(readFile(path), autostartEntryText(entryFor("/opt/probe")));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The entry is readable by all (0644), while the configuration home it made is private to the
    // user (0700).
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat((home_ / "config").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"probe.desktop"});  // no temporary
}

// A file of that name is the user's: a copy that hides a system entry, one
// the start-up tool turned off, or even a dangling link.
TEST_F(AutostartEntryTest, WhatIsThereAlreadyIsNeverReplaced) {
    fs::create_directories(folder());
    const std::string path = folder() + "/probe.desktop";
    const std::string hidden = "[Desktop Entry]\nType=Application\nName=Probe\nHidden=true\n";
    testing::writeFile(path, hidden);
    EXPECT_EQ(addAutostartEntry(entryFor("/opt/probe")), kErrorAlreadyExists);
    EXPECT_EQ(readFile(path), hidden);

    fs::remove(path);
    // A dangling link counts as present: the add must not follow it, so its target must not come
    // to exist.
    fs::create_symlink(home_ / "nowhere", path);
    EXPECT_EQ(addAutostartEntry(entryFor("/opt/probe")), kErrorAlreadyExists);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_FALSE(fs::exists(home_ / "nowhere"));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"probe.desktop"});
}

TEST_F(AutostartEntryTest, AnEntryThatCannotBeLaidChangesNothing) {
    testing::writeFile(home_ / "a-file", "not a folder");
    struct Case {
        const char* name;
        AutostartEntry entry;
        std::string configHome;
        Win32Error error;
    };
    AutostartEntry lineBreak = entryFor("/opt/probe");
    lineBreak.arguments.push_back("x\nExec=/bin/evil");
    AutostartEntry inFolder = entryFor("/opt/probe");
    inFolder.fileName = "../probe.desktop";
    AutostartEntry notDesktop = entryFor("/opt/probe");
    notDesktop.fileName = "probe.sh";
    // Every case expects a different error, and the check below it demands that none of them
    // leaves a configuration folder behind. So the entry is judged before any folder is made, and
    // a home whose parent is a file fails with path not found.
    const Case cases[] = {
        {"a program path that is not absolute", entryFor("probe"), home_ / "config",
         kErrorInvalidParameter},
        {"a line break in an argument", lineBreak, home_ / "config", kErrorInvalidParameter},
        {"a name with a folder", inFolder, home_ / "config", kErrorBadPathname},
        {"a name other desktops do not read", notDesktop, home_ / "config", kErrorBadPathname},
        {"a configuration home below a file", entryFor("/opt/probe"), home_ / "a-file/config",
         kErrorPathNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(addAutostartEntry(c.entry), c.error);
        EXPECT_FALSE(fs::exists(home_ / "config")) << "something was made";
    }
}

}  // namespace
}  // namespace quillora::platform
