// The Debian package (scripts/deb, `make deb`): lintian finds no error in it,
// dpkg installs it on this machine, the installed programs run and find their
// installation through the machine hive, and a purge leaves no file of it and
// no value it wrote. Installing needs root (as in CI); elsewhere it is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/packaging/package_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::runChild;
using testing::TempFolder;

const std::string kHive = "/etc/quillora/registry/HKEY_LOCAL_MACHINE.reg";
// The maintainer scripts and the installed programs act on the system's hive.
const std::map<std::string, std::optional<std::string>> kSystem = {
    {"QUILLORA_REGISTRY_DIR", std::nullopt}};

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::string architecture() {
    const ChildResult printed = runChild("/usr/bin/dpkg", {"--print-architecture"});
    return printed.out.substr(0, printed.out.find('\n'));
}

ChildResult dpkg(const std::vector<std::string>& arguments) {
    return runChild("/usr/bin/dpkg", arguments, kSystem);
}

// Saves the system files the package writes or replaces, and puts them back
// (after purging the package, should a failure have left it installed).
struct MachineGuard {
    std::map<std::string, std::optional<std::string>> saved;

    MachineGuard() {
        const std::string paths[] = {kHive, "/etc/xdg/autostart/quillora-desktop.desktop",
                                     "/etc/xdg/autostart/quillora-assistant.desktop"};
        for (const std::string& path : paths) {
            saved[path] = readFile(path);
        }
    }
    ~MachineGuard() {
        if (dpkg({"--status", "quillora"}).exitCode == 0) (void)dpkg({"--purge", "quillora"});
        for (const auto& [path, content] : saved) {
            if (!content) continue;
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(path, std::ios::binary | std::ios::trunc) << *content;
        }
    }
    MachineGuard(const MachineGuard&) = delete;
    MachineGuard& operator=(const MachineGuard&) = delete;
};

class DebianPackageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ChildResult build =
            runChild(kSource + "/scripts/deb", {kBuild}, {{"OUT_DIR", out_.path()}});
        ASSERT_EQ(build.exitCode, 0) << build.err;
        ASSERT_FALSE(build.out.empty());
        deb_ = lines(build.out).back();
    }

    TempFolder out_;
    std::string deb_;
};

TEST_F(DebianPackageTest, LintianFindsNoError) {
    ChildResult lint = runChild("/usr/bin/lintian", {"--fail-on", "error", deb_});
    EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out.find("\nE: "), std::string::npos) << lint.out;
}

TEST_F(DebianPackageTest, ControlNamesTheComputedDependencies) {
    ChildResult field = runChild("/usr/bin/dpkg-deb", {"--field", deb_, "Depends"});
    ASSERT_EQ(field.exitCode, 0) << field.err;
    // From the programs' own links (dpkg-shlibdeps), and the tools they start.
    for (const std::string package : {"libc6", "libx11-6", "libspdlog1.10", "libsystemd0",
                                      "libglib2.0-0", "libpng16-16", "chromium", "xdg-utils"}) {
        SCOPED_TRACE(package);
        EXPECT_NE(field.out.find(package), std::string::npos) << field.out;
    }
}

// Every account's session starts the desktop service, which changes nothing
// for a user who never chose anything; the assistant and its tray icon start
// only from a user's own entry, which no package holds.
TEST_F(DebianPackageTest, TheOnlySessionEntryForEveryAccountIsTheDesktopServices) {
    ChildResult contents = runChild("/usr/bin/dpkg-deb", {"--contents", deb_});
    ASSERT_EQ(contents.exitCode, 0) << contents.err;
    EXPECT_NE(contents.out.find(" ./etc/xdg/autostart/quillora-desktop.desktop\n"),
              std::string::npos)
        << contents.out;
    EXPECT_EQ(contents.out.find("quillora-assistant.desktop"), std::string::npos) << contents.out;
    ChildResult conffiles = runChild("/usr/bin/dpkg-deb", {"--info", deb_, "conffiles"});
    ASSERT_EQ(conffiles.exitCode, 0) << conffiles.err;
    EXPECT_EQ(conffiles.out, "/etc/xdg/autostart/quillora-desktop.desktop\n");
}

// An older package held the assistant's entry for every account as a
// configuration file; the upgrade takes it away, or, where the
// administrator changed it, keeps the change under a name no session reads.
TEST_F(DebianPackageTest, AnUpgradeTakesAwayTheOlderPackagesEntryForEveryAccount) {
    if (geteuid() != 0) GTEST_SKIP() << "dpkg -i needs root; run the tests as root (CI does)";
    if (dpkg({"--status", "quillora"}).exitCode == 0) {
        GTEST_SKIP() << "a quillora package is installed on this machine already; not touched";
    }
    const std::string entry = "/etc/xdg/autostart/quillora-assistant.desktop";
    const std::string original =
        "[Desktop Entry]\nType=Application\nName=Quillora Assistant\n"
        "Exec=/usr/bin/quillora-assistant /onWindowsStart\n";
    const struct {
        const char* name;
        std::optional<std::string> changedTo;
        bool keptAsBackup;
    } cases[] = {
        {"as the package left it", std::nullopt, false},
        {"changed by the administrator", original + "X-Changed=true\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineGuard guard;
        const fs::path old = out_ / "old";
        fs::create_directories(old / "DEBIAN");
        fs::create_directories(old / "etc/xdg/autostart");
        std::ofstream(old / "DEBIAN/control")
            << "Package: quillora\nVersion: 1.0.0-1\nArchitecture: " << architecture()
            << "\n"
               "Maintainer: Quillora Team <team@quillora.invalid>\n"
               "Description: an older Quillora\n";
        std::ofstream(old / "DEBIAN/conffiles") << entry << "\n";
        std::ofstream(old / ("." + entry)) << original;
        ASSERT_EQ(
            runChild("/usr/bin/dpkg-deb", {"--build", old.string(), out_ / "old.deb"}).exitCode, 0);
        ChildResult older = dpkg({"--install", out_ / "old.deb"});
        ASSERT_EQ(older.exitCode, 0) << older.out << older.err;
        if (c.changedTo) std::ofstream(entry, std::ios::trunc) << *c.changedTo;

        ChildResult upgrade = dpkg({"--install", deb_});
        ASSERT_EQ(upgrade.exitCode, 0) << upgrade.out << upgrade.err;

        EXPECT_FALSE(fs::exists(entry));
        EXPECT_EQ(readFile(entry + ".dpkg-bak"),
                  c.keptAsBackup ? c.changedTo : std::optional<std::string>());
        fs::remove_all(old);
    }
}

TEST_F(DebianPackageTest, InstallsRunsAndPurgesWithoutATrace) {
    if (geteuid() != 0) GTEST_SKIP() << "dpkg -i needs root; run the tests as root (CI does)";
    if (dpkg({"--status", "quillora"}).exitCode == 0) {
        GTEST_SKIP() << "a quillora package is installed on this machine already; not touched";
    }
    // The machine hive and the session's entries may belong to another
    // installation (make run): they come back as they were, and a package
    // left behind by a failure is purged.
    MachineGuard guard;

    ChildResult install = dpkg({"--install", "--force-confnew", deb_});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    ChildResult listed = dpkg({"--listfiles", "quillora"});
    const std::vector<std::string> files = lines(listed.out);

    // Each installed command runs, from its link, with the libraries it was
    // installed with.
    for (const char* command :
         {"quillora", "quillora-assistant", "quillora-desktop", "quillora-reg"}) {
        SCOPED_TRACE(command);
        const ChildResult version =
            runChild(std::string("/usr/bin/") + command, {"--version"}, kSystem);
        EXPECT_EQ(version.exitCode, 0) << version.err;
        EXPECT_NE(version.out.find(QUILLORA_VERSION), std::string::npos) << version.out;
    }

    struct Value {
        std::string name;
        std::string data;
    };
    const Value values[] = {
        {"InstallPath", "/usr/lib/quillora"},
        {"ScrLocation", "/usr/lib/quillora/screensaver/launcher.scr"},
    };
    for (const Value& value : values) {
        SCOPED_TRACE(value.name);
        ChildResult query =
            runChild("/usr/bin/quillora-reg", {"query", kKey, "/v", value.name}, kSystem);
        EXPECT_EQ(query.exitCode, 0) << query.err;
        EXPECT_NE(query.out.find("REG_SZ    " + value.data + "\n"), std::string::npos) << query.out;
    }

    ChildResult purge = dpkg({"--purge", "quillora"});
    ASSERT_EQ(purge.exitCode, 0) << purge.out << purge.err;

    for (const std::string& file : files) {
        if (fs::is_directory(fs::symlink_status(file))) continue;  // shared folders stay
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    }
    EXPECT_FALSE(fs::exists("/usr/lib/quillora"));
    const std::string hive = readFile(kHive).value_or("");
    EXPECT_EQ(hive.find("\"InstallPath\""), std::string::npos) << hive;
    EXPECT_EQ(hive.find("\"ScrLocation\""), std::string::npos) << hive;
    if (!guard.saved.at(kHive)) {
        EXPECT_FALSE(fs::exists("/etc/quillora"));
    }
}

}  // namespace
}  // namespace quillora
