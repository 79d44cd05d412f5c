/*
 * Tests crash reporting by running quillora_app_probe as a child that crashes in the way
 * PROBE_CRASH names. XDG_DATA_HOME points into a temporary folder and the syslog socket points at
 * a path with no listener. Each crash must leave exactly one report folder. That folder holds
 * report.txt with the run's identity, backtrace.txt, copies of the logs numbered in attachment
 * order, and a complete marker once the report has finished. The cases cover run modes and
 * signals, which logs are attached, a crash before logging starts, stack overflows on several
 * threads, a renderer crash the program survives, and a callback that blocks.
 */
#include "browser/core/crash_reporting.h"

#include <signal.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Each crash is a real process dying of a real signal.
class CrashReportingTest : public ::testing::Test {
  protected:
    ChildResult crash(const std::string& how, const std::vector<std::string>& arguments = {},
                      bool logging = true) {
        std::map<std::string, std::optional<std::string>> environment = {
            {"XDG_DATA_HOME", home.path()},
            {"PROBE_CRASH", how},
            {"QUILLORA_SYSLOG_SOCKET", home / "no-syslog"},
        };
        // Without PROBE_LOGGING the probe crashes before logging is set up, as
        // ACrashBeforeLoggingStillReports needs.
        if (logging) environment["PROBE_LOGGING"] = "1";
        return testing::runChild(testing::testProgramFolder() + "/quillora_app_probe", arguments,
                                 environment);
    }
    std::string logs() const { return home / "RirUzuzezUrizi/Logs"; }
    // The one report folder written so far.
    fs::path report() const {
        std::vector<fs::path> reports;
        // A missing CrashReports folder gives an empty listing instead of an exception.
        std::error_code ignored;
        for (const auto& entry :
             fs::directory_iterator(home / "RirUzuzezUrizi/CrashReports", ignored)) {
            reports.push_back(entry.path());
        }
        // An empty path stands for zero reports or more than one, so the
        // ASSERT_FALSE(report().empty()) checks also reject a crash that wrote two reports.
        return reports.size() == 1 ? reports.front() : fs::path();
    }
    std::vector<std::string> attachments() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(report()))
            names.push_back(entry.path().filename());
        // The three fixed files are dropped to leave only attached logs; sorting orders the
        // numeric prefixes, for example 1- before 2-, which holds while there are fewer than ten.
        std::erase_if(names, [](const std::string& n) {
            return n == "report.txt" || n == "backtrace.txt" || n == "complete";
        });
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder home;
};

TEST_F(CrashReportingTest, IdentityFlagsAndCodeByRunMode) {
    struct Case {
        std::vector<std::string> arguments;
        std::string how, application, flags, code;
        int signal;
    };
    // /s switches the identity from the Configurator to the Screensaver and changes the flags; the
    // exception code follows the signal, so SIGSEGV and SIGABRT each map to a value of their own.
    const Case cases[] = {
        {{}, "segv", "Quillora Configurator", "0x14", "0xc0000005", SIGSEGV},
        {{"/s"}, "segv", "Quillora Screensaver", "0x15", "0xc0000005", SIGSEGV},
        {{"/s"}, "abort", "Quillora Screensaver", "0x15", "0x40000015", SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.application + " " + c.how);
        // Clears earlier reports so that report() sees only the one this case writes.
        fs::remove_all(home / "RirUzuzezUrizi/CrashReports");
        const ChildResult run = crash(c.how, c.arguments);
        // runChild reports -1 when the child was ended by a signal, so the handler must let the
        // signal end the process instead of exiting normally.
        EXPECT_EQ(run.exitCode, -1) << "the process must die of its signal";
        ASSERT_FALSE(report().empty());
        const std::string identity = readFile(report() / "report.txt");
        // All of these lines must appear together and in this order; applicationId is present but
        // empty.
        EXPECT_NE(identity.find("database: quillora_public_windows\n"
                                "application: " +
                                c.application +
                                "\n"
                                "version: 1.0.1028-beta\n"
                                "applicationId: \n"
                                "flags: " +
                                c.flags +
                                "\n"
                                "exceptionCode: " +
                                c.code +
                                "\n"
                                "signal: " +
                                std::to_string(c.signal) + "\n"),
                  std::string::npos)
            << identity;
        EXPECT_FALSE(readFile(report() / "backtrace.txt").empty());
        EXPECT_TRUE(fs::exists(report() / "complete"));
    }
}

TEST_F(CrashReportingTest, TheFirstRunAttachesTheRuntimeLogAndTheApplicationLog) {
    fs::create_directories(logs());
    // Only the current runtime log exists, as after a first run, so a single runtime file is
    // attached before the application log.
    writeFile(logs() + "/cef-configurator.log", "runtime now");
    crash("segv");
    ASSERT_FALSE(report().empty());
    EXPECT_EQ(attachments(),
              (std::vector<std::string>{"1-cef-configurator.log", "2-Quillora-Configurator.log"}));
    EXPECT_EQ(readFile(report() / "1-cef-configurator.log"), "runtime now");
    // The copy was taken after the callback's own line was written.
    EXPECT_NE(readFile(report() / "2-Quillora-Configurator.log")
                  .find("[info] BugSplat Exception: 3221225477"),
              std::string::npos);
}

TEST_F(CrashReportingTest, LaterRunsAttachAllThreeRuntimeLogsInOrder) {
    fs::create_directories(logs());
    // The current file and its two rotations are attached newest first, followed by
    // Quillora-Player.log for the /s run.
    for (const char* name :
         {"cef-screensaver.log", "cef-screensaver.log.1", "cef-screensaver.log.2"}) {
        writeFile(logs() + "/" + name, name);
    }
    crash("segv", {"/s"});
    EXPECT_EQ(attachments(),
              (std::vector<std::string>{"1-cef-screensaver.log", "2-cef-screensaver.log.1",
                                        "3-cef-screensaver.log.2", "4-Quillora-Player.log"}));
}

TEST_F(CrashReportingTest, ACrashBeforeLoggingStillReports) {
    // PROBE_LOGGING stays unset, so the application log is never created, yet the report must
    // still be complete.
    crash("segv", {}, false);
    ASSERT_FALSE(report().empty());
    EXPECT_TRUE(fs::exists(report() / "complete"));
    EXPECT_FALSE(fs::exists(logs() + "/Quillora-Configurator.log"));
}

TEST_F(CrashReportingTest, TheCrashTestThreadProducesAReport) {
    // The crash raised on the crash-test thread must report the same exception code as a
    // segmentation fault.
    const ChildResult run = crash("test-thread");
    EXPECT_EQ(run.exitCode, -1);
    ASSERT_FALSE(report().empty());
    EXPECT_NE(readFile(report() / "report.txt").find("exceptionCode: 0xc0000005"),
              std::string::npos);
}

// A stack overflow leaves the handler no stack but the alternate one, which
// each thread the program starts must have of its own.
TEST_F(CrashReportingTest, AStackOverflowOnAnyThreadOfTheProgramIsReported) {
    for (const std::string thread : {"main", "io", "renderer", "task-thread", "host-worker"}) {
        SCOPED_TRACE(thread);
        fs::remove_all(home / "RirUzuzezUrizi/CrashReports");
        // The logs are cleared as well, so the application log is the only attachment and takes
        // the prefix 1-.
        fs::remove_all(logs());
        const ChildResult run = crash("overflow-on-" + thread);
        EXPECT_EQ(run.exitCode, -1) << "the process must die of its signal";
        ASSERT_FALSE(report().empty());
        const std::string identity = readFile(report() / "report.txt");
        EXPECT_NE(identity.find("exceptionCode: 0xc0000005\nsignal: 11\n"), std::string::npos)
            << identity;
        // 3221225477 is 0xc0000005 written in decimal, the same code that report.txt carries.
        EXPECT_NE(readFile(report() / "1-Quillora-Configurator.log")
                      .find("BugSplat Exception: 3221225477"),
                  std::string::npos);
        EXPECT_TRUE(fs::exists(report() / "complete"));
    }
}

// Chromium's renderer of a run crashed: the report carries the run's
// identity and logs, and the program goes on.
TEST_F(CrashReportingTest, ARendererCrashIsFiledUnderTheRunModeAndTheProgramGoesOn) {
    fs::create_directories(logs());
    writeFile(logs() + "/cef-screensaver.log", "runtime now");
    const ChildResult run = crash("renderer", {"/s"});
    // Exit code 0 means the renderer's crash was filed without ending the probe.
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_FALSE(report().empty());
    const std::string identity = readFile(report() / "report.txt");
    EXPECT_NE(identity.find("application: Quillora Screensaver\n"), std::string::npos) << identity;
    EXPECT_NE(identity.find("flags: 0x15\n"), std::string::npos);
    // This extra line names which process crashed.
    EXPECT_NE(identity.find("crashed: renderer\n"), std::string::npos);
    EXPECT_EQ(attachments(),
              (std::vector<std::string>{"1-cef-screensaver.log", "2-Quillora-Player.log"}));
    EXPECT_TRUE(fs::exists(report() / "complete"));
}

// The crash happens inside the logger, whose lock the callback then needs:
// the watchdog ends the process instead of letting it hang.
TEST_F(CrashReportingTest, ACallbackThatBlocksCannotHangTheProcess) {
    const ChildResult run = crash("in-logger");
    // The watchdog's kill still ends the child by a signal, so runChild again reports -1.
    EXPECT_EQ(run.exitCode, -1);
    ASSERT_FALSE(report().empty());
    EXPECT_TRUE(fs::exists(report() / "report.txt"));
    // report.txt was written before the callback blocked, but the complete marker never was; that
    // is how an unfinished report can be told apart.
    EXPECT_FALSE(fs::exists(report() / "complete"));
}

}  // namespace
}  // namespace quillora
