/*
 * Tests logging set-up by starting quillora_app_probe as a separate child for each run.
 * XDG_DATA_HOME points into a temporary folder and QUILLORA_SYSLOG_SOCKET points at a FakeSyslog,
 * so log files, rotations and event-log entries can be read back. The tests cover the first lines
 * written, one log file per run mode, size rotation of the application log, and the runtime log
 * keeping two older runs. They also cover the error box and event entry when the log folder or
 * file cannot be used, event-log levels with their fallback to standard error, and the launch
 * options a real process parses.
 */
#include "browser/core/logging.h"

#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/fake_syslog.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::FakeSyslog;
using testing::readFile;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::writeFile;

// Each start of the program is a process of its own, as in real life.
class LoggingTest : public ::testing::Test {
  protected:
    ChildResult start(const std::vector<std::string>& arguments,
                      std::map<std::string, std::optional<std::string>> environment = {}) {
        // emplace keeps a caller's XDG_DATA_HOME or PROBE_LOGGING, including a nullopt that unsets
        // it, while operator[] always sets the syslog socket.
        environment.emplace("XDG_DATA_HOME", home.path());
        environment["QUILLORA_SYSLOG_SOCKET"] = syslog.path();
        environment.emplace("PROBE_LOGGING", "1");
        return testing::runChild(testing::testProgramFolder() + "/quillora_app_probe", arguments,
                                 environment);
    }
    std::string logs() const { return home / "RirUzuzezUrizi/Logs"; }

    TempFolder home;
    TempFolder sockets;
    FakeSyslog syslog{sockets / "log"};
};

TEST_F(LoggingTest, FirstStartCreatesTheFoldersAndWritesDefaultLines) {
    const ChildResult run = start({});
    // The probe prints its results on stdout; logging=1 marks a successful set-up, as logging=0
    // marks the failing cases below.
    EXPECT_NE(run.out.find("logging=1\nagain=1\n"), std::string::npos) << run.out << run.err;
    EXPECT_TRUE(fs::is_directory(logs()));
    const std::string log = readFile(logs() + "/Quillora-Configurator.log");
    // The whole file must match: a start line with a millisecond timestamp, the [app] logger and
    // the run mode, then the probe's final warning and nothing else, so no trace lines appear
    // without --verbose.
    const std::regex line(
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[app\] \[info\] Application is starting up: Configurator\n)"
        R"(\[[^\]]+\] \[app\] \[warning\] last line\n)");
    EXPECT_TRUE(std::regex_match(log, line)) << log;
    EXPECT_FALSE(fs::exists(logs() + "/Quillora-Configurator.log.1"));
    EXPECT_FALSE(fs::exists(logs() + "/Quillora-Player.log"));
}

TEST_F(LoggingTest, VerboseWritesTraceLinesAndEachRunModeHasItsOwnFile) {
    start({"/s"});
    start({"/s", "--verbose"});
    const std::string player = readFile(logs() + "/Quillora-Player.log");
    EXPECT_NE(player.find("Application is starting up: Screensaver"), std::string::npos);
    // Only the verbose run wrote its trace line.
    EXPECT_EQ(player.find("[trace] OnAfterCreated"), player.rfind("[trace] OnAfterCreated"));
    EXPECT_NE(player.find("[trace] OnAfterCreated"), std::string::npos);
    EXPECT_FALSE(fs::exists(logs() + "/Quillora-Configurator.log"));
}

TEST_F(LoggingTest, TheApplicationLogRotatesAtFiveMebibytes) {
    // With the limit at 5 MiB, 5,242,880 bytes, about that much ends up in the .1 file, and the
    // remaining roughly 157,000 bytes plus the last lines stay in the current file, well under
    // 400,000.
    start({}, {{"PROBE_LOG_BYTES", "5400000"}});
    const auto previous = fs::file_size(logs() + "/Quillora-Configurator.log.1");
    EXPECT_LE(previous, kAppLogMaxBytes);
    EXPECT_GT(previous, kAppLogMaxBytes - 2000);
    const std::string current = readFile(logs() + "/Quillora-Configurator.log");
    EXPECT_LT(current.size(), 400'000u);
    EXPECT_TRUE(current.ends_with("last line\n"));
    // A single rotation happened, so no .2 file exists.
    EXPECT_FALSE(fs::exists(logs() + "/Quillora-Configurator.log.2"));
}

TEST_F(LoggingTest, TheRuntimeLogKeepsTwoOlderRuns) {
    for (const char* run : {"run1", "run2", "run3", "run4"}) {
        const ChildResult result =
            start({}, {{"PROBE_RUNTIME_LOG", run}, {"PROBE_LOGGING", std::nullopt}});
        EXPECT_NE(result.out.find("rotate=0"), std::string::npos) << run << result.out;
    }
    // After four runs the oldest, run1, is gone: the current file and the two numbered ones hold
    // the last three runs.
    EXPECT_EQ(readFile(logs() + "/cef-configurator.log"), "run4");
    EXPECT_EQ(readFile(logs() + "/cef-configurator.log.1"), "run3");
    EXPECT_EQ(readFile(logs() + "/cef-configurator.log.2"), "run2");
    EXPECT_FALSE(fs::exists(logs() + "/cef-screensaver.log"));

    // runtimeLogFiles runs in this test process, so it needs the same data folder as the children.
    ScopedEnv env("XDG_DATA_HOME", home.path());
    // Files are listed newest first and only when they exist; the Screensaver list is empty
    // because no screensaver run happened.
    EXPECT_EQ(runtimeLogFiles(RunMode::Configurator),
              (std::vector<std::string>{logs() + "/cef-configurator.log",
                                        logs() + "/cef-configurator.log.1",
                                        logs() + "/cef-configurator.log.2"}));
    EXPECT_TRUE(runtimeLogFiles(RunMode::Screensaver).empty());
}

TEST_F(LoggingTest, AnUnknownDataFolderIsReportedInABoxAndTheEventLog) {
    // A 300-character folder name makes the log folder unusable, and the box then names a
    // placeholder instead of a path.
    const ChildResult run = start({}, {{"XDG_DATA_HOME", "/" + std::string(300, 'x')}});
    EXPECT_NE(run.out.find("logging=0"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Quillora (error): Quillora is currently unable to access "
                           "<AppData Directory>, which is required in order to download art and "
                           "set your wallpapers and screensavers. Please modify your computer "
                           "permission settings to allow Quillora to access that folder.\n\n"
                           "Log initialization failed: Unable to get log directory\n"),
              std::string::npos)
        << run.err;
    const std::string entry = syslog.receive();
    // <11> is syslog priority 8+3: user facility, error severity.
    EXPECT_TRUE(entry.starts_with("<11>")) << entry;
    // The prefix appears twice because the event entry adds it to a message that already starts
    // with it.
    EXPECT_TRUE(entry.ends_with(
        "]: Log initialization failed: Log initialization failed: Unable to get log directory"))
        << entry;
}

// A file where the Logs folder should be: the folder step succeeds as it
// does on Windows, and opening the log file fails with the cause in the box.
TEST_F(LoggingTest, ALogFileThatCannotBeOpenedIsReportedWithItsCause) {
    fs::create_directories(home / "RirUzuzezUrizi");
    writeFile(home / "RirUzuzezUrizi/Logs", "a file in the folder's place");
    const ChildResult run = start({});
    EXPECT_NE(run.out.find("logging=0"), std::string::npos) << run.out;
    // Here the box names the real data folder path, unlike the placeholder used when the folder
    // cannot be found.
    EXPECT_NE(run.err.find("Quillora is currently unable to access " + home.path() +
                           ", which is required"),
              std::string::npos)
        << run.err;
    EXPECT_NE(
        run.err.find("folder.\n\nFailed opening file " + logs() + "/Quillora-Configurator.log"),
        std::string::npos)
        << run.err;
    const std::string entry = syslog.receive();
    EXPECT_NE(entry.find("]: Log initialization failed: Failed opening file"), std::string::npos)
        << entry;
}

TEST_F(LoggingTest, EventLogLevels) {
    ScopedEnv env("QUILLORA_SYSLOG_SOCKET", syslog.path());
    // Off sends nothing, so a receive with a short limit returns empty.
    writeEventLog(LogLevel::Off, "nothing");
    EXPECT_EQ(syslog.receive(100), "");

    // Each priority is facility 1 times 8 plus severity: 14 is info (6), 12 is warning (4) and 11
    // is error (3); Trace shares info's value and Critical shares error's.
    const std::pair<LogLevel, std::string> cases[] = {
        {LogLevel::Trace, "<14>"}, {LogLevel::Info, "<14>"},     {LogLevel::Warning, "<12>"},
        {LogLevel::Error, "<11>"}, {LogLevel::Critical, "<11>"},
    };
    for (const auto& [level, priority] : cases) {
        SCOPED_TRACE(static_cast<int>(level));
        writeEventLog(level, "entry");
        EXPECT_TRUE(syslog.receive().starts_with(priority));
    }

    ::testing::internal::CaptureStderr();
    // A level outside the enum has no event type, so the text goes only to standard error,
    // followed by a newline.
    writeEventLog(static_cast<LogLevel>(7), "no entry type");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no entry type\n");
    EXPECT_EQ(syslog.receive(100), "");
}

TEST_F(LoggingTest, AnUnreachableEventLogFallsBackToStandardError) {
    // A socket path with no listener leaves the event log unreachable.
    ScopedEnv env("QUILLORA_SYSLOG_SOCKET", sockets / "nobody");
    ::testing::internal::CaptureStderr();
    writeEventLog(LogLevel::Error, "to stderr");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr\n");
}

TEST_F(LoggingTest, LaunchOptionsOfARealProcess) {
    const ChildResult run = start({"--src=assistant", "/S", "--verbose", "--crash",
                                   "--remote-debugger", "x-com-orvanegames-qorscreensaver:?a=1"},
                                  {{"PROBE_LOGGING", std::nullopt}});
    // The fields print in a fixed order unlike the argument order, and the URL is recognised even
    // with only its scheme and a colon.
    EXPECT_NE(
        run.out.find("runMode=Screensaver\nverbose=1\nremoteDebugging=1\ncrashTest=1\n"
                     "source=assistant\nlaunchedFromUrl=x-com-orvanegames-qorscreensaver:?a=1\n"),
        std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace quillora
