// `make install` and `make uninstall` (scripts/install, scripts/uninstall) on
// the build's programs: the layout the programs expect, desktop entries the
// desktops accept, the URL scheme handed to the configurator, the machine
// hive values, and nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>

#include "common/assistant_command.h"
#include "common/desktop_control.h"
#include "platform/file_lock.h"
#include "platform/window_messages.h"
#include "tests/packaging/package_paths.h"
#include "tests/support/background_process.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::readFile;
using testing::runChild;
using testing::TempFolder;

const std::string kScheme = "x-scheme-handler/x-com-orvanegames-qorscreensaver";

// Every file and link below `root`, relative to it.
std::vector<std::string> filesBelow(const fs::path& root) {
    std::vector<std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root).string());
    }
    return files;
}

class InstallTest : public ::testing::Test {
  protected:
    // scripts/install or scripts/uninstall with PREFIX, the environment's
    // changes (DESTDIR, QUILLORA_REGISTRY_DIR, AUTOSTART_DIR) in `environment`.
    ChildResult script(const std::string& name, const std::string& prefix,
                       std::map<std::string, std::optional<std::string>> environment) {
        environment["BUILD_DIR"] = kBuild;
        return runChild(kSource + "/scripts/" + name, {prefix}, environment);
    }

    ChildResult stage() {
        return script("install", "/usr",
                      {{"DESTDIR", stage_.path()}, {"QUILLORA_REGISTRY_DIR", registry_.path()}});
    }

    TempFolder stage_;
    TempFolder registry_;
};

TEST_F(InstallTest, StagedInstallLaysTheLayoutTheProgramsExpect) {
    ChildResult install = stage();
    ASSERT_EQ(install.exitCode, 0) << install.err;

    struct Case {
        std::string path;
        bool executable;
    };
    const Case cases[] = {
        {"usr/lib/quillora/browser/Quillora", true},
        {"usr/lib/quillora/browser/libDeskslide.so", false},
        {"usr/lib/quillora/browser/libquillora_com.so", false},
        {"usr/lib/quillora/assistant/QuilloraAssistant", true},
        {"usr/lib/quillora/bin/quillora-desktop", true},
        {"usr/lib/quillora/bin/libquillora-desktop-settings.so", false},
        {"usr/lib/quillora/bin/quillora-reg", true},
        {"usr/lib/quillora/screensaver/launcher.scr", true},
        {"usr/bin/quillora", true},
        {"usr/bin/quillora-assistant", true},
        {"usr/bin/quillora-desktop", true},
        {"usr/bin/quillora-reg", true},
        {"usr/share/applications/quillora.desktop", false},
        {"etc/xdg/autostart/quillora-desktop.desktop", false},
        {"usr/share/man/man1/quillora.1.gz", false},
        {"usr/share/man/man1/quillora-assistant.1.gz", false},
        {"usr/share/man/man1/quillora-desktop.1.gz", false},
        {"usr/share/man/man1/quillora-reg.1.gz", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path path = stage_ / c.path;
        ASSERT_TRUE(fs::is_regular_file(path));  // follows the command links
        const bool executable =
            (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
        EXPECT_EQ(executable, c.executable);
    }
    // The links stay inside the tree: the stage becomes a package.
    EXPECT_EQ(fs::read_symlink(stage_ / "usr/bin/quillora"),
              fs::path("../lib/quillora/browser/Quillora"));
    // The screensaver starts the installed player, named where it will be.
    EXPECT_NE(readFile(stage_ / "usr/lib/quillora/screensaver/launcher.scr")
                  .find("exec \"/usr/lib/quillora/browser/Quillora\""),
              std::string::npos);
    // Every account's session starts the desktop service, which changes
    // nothing for a user who never chose anything; the assistant, with its
    // tray icon, starts only from a user's own entry.
    EXPECT_EQ(filesBelow(stage_ / "etc/xdg/autostart"),
              std::vector<std::string>{"quillora-desktop.desktop"});
    // A stage is no installation: no hive is written for it.
    EXPECT_FALSE(fs::exists(registry_.path() + "/HKEY_LOCAL_MACHINE.reg"));
}

TEST_F(InstallTest, EveryInstalledDesktopEntryIsValidAndRunsTheInstalledCommand) {
    ChildResult install = stage();
    ASSERT_EQ(install.exitCode, 0) << install.err;

    struct Case {
        std::string entry;
        std::string exec;
    };
    const Case cases[] = {
        {"usr/share/applications/quillora.desktop", "Exec=/usr/bin/quillora %u\n"},
        {"etc/xdg/autostart/quillora-desktop.desktop", "Exec=/usr/bin/quillora-desktop\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string path = stage_ / c.entry;
        ChildResult validate = runChild("/usr/bin/desktop-file-validate", {path});
        EXPECT_EQ(validate.exitCode, 0) << validate.out << validate.err;
        EXPECT_EQ(validate.out + validate.err, "");  // hints and warnings too
        EXPECT_NE(readFile(path).find(c.exec), std::string::npos);
        EXPECT_NE(readFile(path).find("Icon=quillora\n"), std::string::npos);
    }
}

// Each command's manual page, as man itself formats it: groff's warnings
// (an unknown request, a broken font escape) fail the case.
TEST_F(InstallTest, EveryCommandHasAManualPageThatFormatsCleanly) {
    ChildResult install = stage();
    ASSERT_EQ(install.exitCode, 0) << install.err;

    for (const std::string command :
         {"quillora", "quillora-assistant", "quillora-desktop", "quillora-reg"}) {
        SCOPED_TRACE(command);
        const std::string page = stage_ / ("usr/share/man/man1/" + command + ".1.gz");
        ChildResult man = runChild("/usr/bin/man", {"--warnings", "-l", page},
                                   {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}});
        EXPECT_EQ(man.exitCode, 0) << man.err;
        EXPECT_EQ(man.err, "");
        for (const std::string section : {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS"}) {
            EXPECT_NE(man.out.find("\n" + section + "\n"), std::string::npos) << section;
        }
        // The NAME line, as whatis and apropos read it.
        EXPECT_TRUE(std::regex_search(man.out, std::regex("\n +" + command + " +- +[a-z]")))
            << man.out;
    }
}

TEST_F(InstallTest, StagedUninstallLeavesNothing) {
    ChildResult install = stage();
    ASSERT_EQ(install.exitCode, 0) << install.err;
    ASSERT_FALSE(filesBelow(stage_.path()).empty());

    // Through make, as a user runs it: PREFIX and DESTDIR reach the script.
    ChildResult uninstall =
        runChild("/usr/bin/make", {"-C", kSource, "--no-print-directory", "uninstall",
                                   "PREFIX=/usr", "DESTDIR=" + stage_.path()});
    ASSERT_EQ(uninstall.exitCode, 0) << uninstall.err;

    EXPECT_EQ(filesBelow(stage_.path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(stage_ / "usr/lib/quillora"));
    EXPECT_FALSE(fs::exists(stage_ / "usr/share/man"));
}

// A real install into a prefix of its own, whose share/ is the user's private
// data folder: the hive values name it, the desktops' own tool names the
// configurator's entry for the URL scheme, and the uninstall takes all back.
TEST_F(InstallTest, InstallRegistersTheUrlSchemeAndUninstallTakesEverythingBack) {
    TempFolder home;
    const std::string prefix = home / "prefix";
    const std::string registry = home / "registry";
    const std::map<std::string, std::optional<std::string>> environment = {
        {"QUILLORA_REGISTRY_DIR", registry}, {"AUTOSTART_DIR", home / "autostart"}};
    ChildResult install = script("install", prefix, environment);
    ASSERT_EQ(install.exitCode, 0) << install.err;

    const std::string reg = prefix + "/bin/quillora-reg";
    struct Value {
        std::string name;
        std::string data;
    };
    const Value values[] = {
        {"InstallPath", prefix + "/lib/quillora"},
        {"ScrLocation", prefix + "/lib/quillora/screensaver/launcher.scr"},
    };
    for (const Value& value : values) {
        SCOPED_TRACE(value.name);
        ChildResult query =
            runChild(reg, {"query", kKey, "/v", value.name}, {{"QUILLORA_REGISTRY_DIR", registry}});
        EXPECT_EQ(query.exitCode, 0) << query.err;
        EXPECT_NE(query.out.find("REG_SZ    " + value.data + "\n"), std::string::npos) << query.out;
        EXPECT_TRUE(fs::exists(value.data));
    }

    const std::string data = prefix + "/share";
    ChildResult update = runChild("/usr/bin/update-desktop-database", {data + "/applications"});
    ASSERT_EQ(update.exitCode, 0) << update.err;
    fs::create_directories(home / "config");
    fs::create_directories(home / "none");
    ChildResult query = runChild("/usr/bin/xdg-mime", {"query", "default", kScheme},
                                 {{"XDG_DATA_HOME", data},
                                  {"XDG_CONFIG_HOME", home / "config"},
                                  {"XDG_DATA_DIRS", home / "none"},
                                  {"XDG_CONFIG_DIRS", home / "none"},
                                  {"XDG_CURRENT_DESKTOP", std::nullopt},
                                  {"DE", std::nullopt}});
    EXPECT_EQ(query.exitCode, 0) << query.err;
    EXPECT_EQ(query.out, "quillora.desktop\n");

    ChildResult uninstall = script("uninstall", prefix, environment);
    ASSERT_EQ(uninstall.exitCode, 0) << uninstall.err;
    // The cache update-desktop-database wrote is the desktop's, not ours.
    std::vector<std::string> left = filesBelow(prefix);
    std::erase(left, "share/applications/mimeinfo.cache");
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_EQ(filesBelow(home / "autostart"), std::vector<std::string>{});
    const std::string hive = readFile(registry + "/HKEY_LOCAL_MACHINE.reg");
    EXPECT_EQ(hive.find("\"InstallPath\""), std::string::npos) << hive;
    EXPECT_EQ(hive.find("\"ScrLocation\""), std::string::npos) << hive;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Ends, when it goes, every process whose program lies below its folder:
// what a session started outlives the runner that started it.
class ProgramsBelow {
  public:
    explicit ProgramsBelow(std::string folder) : folder_(std::move(folder)) {}
    ~ProgramsBelow() {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code error;
            const fs::path program = fs::read_symlink(entry.path() / "exe", error);
            if (!error && program.string().starts_with(folder_ + "/")) {
                ::kill(std::stoi(entry.path().filename().string()), SIGTERM);
            }
        }
    }
    ProgramsBelow(const ProgramsBelow&) = delete;
    ProgramsBelow& operator=(const ProgramsBelow&) = delete;

  private:
    std::string folder_;
};

// The session's own autostart runner (openbox's, as an openbox session runs
// it) starts what the autostart folders hold: the install's desktop service
// for every account, the assistant only for a user who ran the installed
// configurator, which laid that user's own entry.
TEST_F(InstallTest, TheSessionStartsTheAssistantOnlyForAUserWhoRanTheConfigurator) {
    TempFolder home;
    const std::string prefix = home / "prefix";
    const ProgramsBelow started(prefix);
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    testing::ScopedEnv registry("QUILLORA_REGISTRY_DIR", home / "registry");
    testing::ScopedEnv runtime("XDG_RUNTIME_DIR", home / "runtime");
    testing::ScopedEnv data("XDG_DATA_HOME", home / "data");
    testing::ScopedEnv homeVariable("HOME", home.path());
    testing::ScopedEnv config("XDG_CONFIG_HOME", home / "config");
    testing::XServer display;
    ASSERT_TRUE(display.running());
    ChildResult install = script(
        "install", prefix,
        {{"QUILLORA_REGISTRY_DIR", home / "registry"}, {"AUTOSTART_DIR", home / "xdg/autostart"}});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    const std::map<std::string, std::optional<std::string>> session = {
        {"XDG_CONFIG_DIRS", home / "xdg"},
        {"PATH", prefix + "/bin:" + std::getenv("PATH")},
        {"QUILLORA_DESKTOP", "none"}};
    // The entries the runner would start ("[*] NAME") and what they run.
    const auto wouldStart = [&] {
        const ChildResult list = runChild("/usr/lib/x86_64-linux-gnu/openbox-xdg-autostart",
                                          {"--list", "OPENBOX"}, session);
        EXPECT_EQ(list.exitCode, 0) << list.err;
        std::vector<std::string> shown;
        for (const std::string& line : lines(list.out)) {
            if (line.starts_with("[*] ") || line.find("Executes: ") != std::string::npos) {
                shown.push_back(line.substr(line.find_first_not_of("\t ")));
            }
        }
        return shown;
    };
    EXPECT_EQ(wouldStart(),
              (std::vector<std::string>{"[*] Quillora Desktop",
                                        "Executes: " + prefix + "/bin/quillora-desktop"}));

    // The configurator's first start, with a Chromium that ends at once.
    ChildResult configurator = runChild(
        prefix + "/bin/quillora", {},
        {{"QUILLORA_CHROMIUM", "/bin/true"}, {"QUILLORA_SYSLOG_SOCKET", home / "no-syslog"}});
    EXPECT_EQ(configurator.exitCode, 1) << configurator.err;
    std::vector<std::string> entries = wouldStart();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{
                           "Executes: " + prefix + "/bin/quillora-desktop",
                           "Executes: " + prefix +
                               "/lib/quillora/assistant/QuilloraAssistant /onWindowsStart",
                           "[*] Quillora Assistant", "[*] Quillora Desktop"}));

    // What it starts lives on: away from the pipes the test reads.
    ChildResult run = runChild("/bin/sh",
                               {"-c",
                                "exec /usr/lib/x86_64-linux-gnu/openbox-xdg-autostart "
                                "OPENBOX >/dev/null 2>&1 </dev/null"},
                               session);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(testing::eventually(
        [&] { return platform::isFileLockHeld(desktopLockPath(display.display())); }));
    EXPECT_TRUE(testing::eventually([] {
        platform::WindowHandle window = 0;
        return platform::findWindow(kAssistantWindowClass, window) == platform::kErrorSuccess;
    }));
}

// An install over an older one takes away the entry through which the older
// one started the assistant in every account's session; so does an
// uninstall, should one have been left.
TEST_F(InstallTest, TheAssistantsEntryForEveryAccountOfAnOlderInstallIsTakenAway) {
    TempFolder home;
    const std::string autostart = home / "autostart";
    const std::string older = autostart + "/quillora-assistant.desktop";
    const std::map<std::string, std::optional<std::string>> environment = {
        {"QUILLORA_REGISTRY_DIR", home / "registry"}, {"AUTOSTART_DIR", autostart}};
    for (const std::string step : {"install", "uninstall"}) {
        SCOPED_TRACE(step);
        fs::create_directories(autostart);
        testing::writeFile(older,
                           "[Desktop Entry]\nType=Application\nName=Quillora Assistant\n"
                           "Exec=/usr/bin/quillora-assistant /onWindowsStart\n");
        ChildResult run = script(step, home / "prefix", environment);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(fs::exists(older));
        EXPECT_EQ(fs::exists(autostart + "/quillora-desktop.desktop"), step == "install");
    }
}

// An uninstall of one prefix leaves the values of another installation.
TEST_F(InstallTest, UninstallLeavesTheValuesOfAnotherInstallation) {
    TempFolder home;
    const std::string registry = home / "registry";
    const std::map<std::string, std::optional<std::string>> environment = {
        {"QUILLORA_REGISTRY_DIR", registry}, {"AUTOSTART_DIR", home / "autostart"}};
    ASSERT_EQ(script("install", home / "old", environment).exitCode, 0);
    ASSERT_EQ(script("install", home / "new", environment).exitCode, 0);

    ChildResult uninstall = script("uninstall", home / "old", environment);
    ASSERT_EQ(uninstall.exitCode, 0) << uninstall.err;

    EXPECT_NE(readFile(registry + "/HKEY_LOCAL_MACHINE.reg")
                  .find("\"InstallPath\"=\"" + home / "new/lib/quillora\""),
              std::string::npos);
}

}  // namespace
}  // namespace quillora
