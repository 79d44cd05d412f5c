// Faults under the running configurator, for real: the assistant killed
// while commands go to it, the data folder turned read-only, a hive that
// cannot be read, Chromium's renderer killed. Each is answered as designed;
// nothing crashes, nothing is lost or half-written, and the program goes on
// serving and still ends cleanly.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "assistant/assistant_settings.h"
#include "platform/processes.h"
#include "resources/assistant_strings.h"
#include "tests/e2e/step_page.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The assistant's values in hiveValues, as "key|name".
const std::string kAssistantKey = std::string(assistant::AssistantKey) + "|";

json request(const std::string& method, const std::string& url, const std::string& body = {}) {
    json one{{"method", method}, {"url", url}};
    if (!body.empty()) one["body"] = body;
    return one;
}

std::vector<json> statusesOf(const std::optional<json>& results) {
    std::vector<json> statuses;
    if (results) {
        for (const auto& result : *results) statuses.push_back(result["status"]);
    }
    return statuses;
}

class FaultTest : public StepPageFixture {
  protected:
    void SetUp() override {
        StepPageFixture::SetUp();
        fs::create_directories(dataFolder() + "/filesystem/art");
        fs::create_directories(webAppFolder());
        writeFile(dataFolder() + "/filesystem/art/a.jpg", patternBytes(1000));
        writeFile(dataFolder() + "/filesystem/art/b.jpg", patternBytes(700));
        // The assistant is installed where the installation value says.
        fs::create_directories(home_ / "install/assistant");
        fs::create_symlink(QUILLORA_ASSISTANT, home_ / "install/assistant/QuilloraAssistant");
        writeFile(machineHive(),
                  "Windows Registry Editor Version 5.00\n\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane Games\\RirUzuzezUrizi]\n"
                  "\"InstallPath\"=\"" +
                      home_ / "install" + "\"\n");
    }

    void TearDown() override {
        // The assistant outlives the program; the test ends what it started.
        for (int pid : assistants_) {
            if (processRuns(pid)) ::kill(pid, SIGKILL);
        }
    }

    // The assistant the program started, once it runs.
    int startedAssistant(const BackgroundProcess& program) {
        int found = 0;
        eventually([&] {
            for (const int pid : descendantsOf(program.pid())) {
                for (const auto& process : platform::processSnapshot()) {
                    if (process.pid == pid && process.exeName == "QuilloraAssistant" &&
                        processRuns(pid)) {
                        found = pid;
                    }
                }
            }
            return found != 0;
        });
        if (found != 0) assistants_.push_back(found);
        return found;
    }

    // Ends with code 0 and takes its Chromium with it.
    void expectEndsCleanly(BackgroundProcess& program, const std::vector<int>& chromium) {
        EXPECT_EQ(program.waitForExit(std::chrono::seconds(60)), 0)
            << readFile(home_ / "stderr.txt");
        EXPECT_TRUE(eventually([&] {
            return std::none_of(chromium.begin(), chromium.end(),
                                [](int pid) { return processRuns(pid); });
        }));
    }

    // The registry folder without the lock files that writers take.
    FolderState hiveFolder() {
        FolderState state = folderState(home_ / "registry");
        std::erase_if(state, [](const auto& entry) { return entry.first.ends_with(".lock"); });
        return state;
    }

    std::vector<int> assistants_;
};

// Before Windows 8 the assistant rotates the wallpaper. Killed while the
// page keeps changing its interval, its commands fail with "not found"
// from then on (nothing is queued for it); a notice sent meanwhile stays
// recorded; the next wallpaper playlist starts it again, and the recorded
// notice reaches it when the window closes.
TEST_F(FaultTest, AKilledAssistantFailsItsCommandsUntilAPlaylistStartsItAgain) {
    auto program =
        start({}, {{"QUILLORA_OS_VERSION", "6.1"}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}});
    const json playlist =
        request("POST", "http://themes/wallpaper/playlist", R"(["art/a.jpg", "art/b.jpg"])");
    const json interval =
        request("PUT", "http://themes/wallpaper/settings", R"({"rotate-frequency": 900})");
    ASSERT_EQ(statusesOf(step({{"requests", {playlist}}})), std::vector<json>{200})
        << readFile(home_ / "stderr.txt");
    const int first = startedAssistant(*program);
    ASSERT_NE(first, 0);

    // Interval after interval while the assistant is killed.
    offerStep({{"requests", {interval}}, {"until", "/v2/stop"}});
    const std::string answered =
        "GetResponseHeaders finished: PUT /wallpaper/settings Status Code: ";
    ASSERT_TRUE(waitForLogLine(answered + "200"));
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return !processRuns(first); }));
    ASSERT_TRUE(waitForLogLine(answered + "404"));
    content_.route("/v2/stop", 200, "stop");
    const std::vector<json> statuses = statusesOf(finishStep());
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), 200);
    EXPECT_EQ(statuses.back(), 404);
    // Answered before the kill; a send caught by the kill half-way finds the
    // window but no one answering (500); after it the window is not found
    // (404). Never anything else, and never an answer again.
    const auto killed =
        std::find_if(statuses.begin(), statuses.end(), [](const json& s) { return s != 200; });
    const auto gone = std::find_if(killed, statuses.end(), [](const json& s) { return s != 500; });
    EXPECT_TRUE(std::all_of(gone, statuses.end(), [](const json& s) { return s == 404; }))
        << json(statuses).dump();

    // A notice for the missing assistant; then a playlist starts it again.
    const auto again = step({{"requests",
                              {request("POST",
                                       "http://notifications/native?messageid="
                                       "riruzuzezurizi.newcontent&new=true"),
                               interval, playlist, interval}}});
    EXPECT_EQ(statusesOf(again), (std::vector<json>{404, 404, 200, 200}));
    const int second = startedAssistant(*program);
    ASSERT_NE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(eventually([&] {
        return hiveValues(userHive())[kAssistantKey + "IntervalSeconds"] == "dword:00000384";
    })) << "the interval did not reach the new assistant";

    // Chromium goes with the program; the assistant stays.
    auto chromium = descendantsOf(program->pid());
    std::erase(chromium, second);
    closePage();
    expectEndsCleanly(*program, chromium);
    EXPECT_TRUE(processRuns(second)) << "the assistant outlives the program";
    EXPECT_TRUE(eventually([&] {
        return readFile(home_ / "stderr.txt").find(assistantString(assistant_text::kNewContent)) !=
               std::string::npos;
    })) << "the notice recorded while the assistant was away was not replayed";
}

// Writes below a read-only data folder fail with the status of their step,
// leave nothing behind, and reading goes on; once the folder is writable
// again, so is the store.
TEST_F(FaultTest, AReadOnlyDataFolderRefusesWritesCleanlyAndReadsGoOn) {
    auto program = start({});
    ASSERT_EQ(statusesOf(step(
                  {{"requests",
                    {request("POST", "http://themes/screensaver/playlist", R"(["art/a.jpg"])"),
                     request("POST", "http://themes/wallpaper/playlist", R"(["art/a.jpg"])")}}})),
              (std::vector<json>{200, 200}))
        << readFile(home_ / "stderr.txt");
    // The desktop service the wallpaper playlist started makes the keys it
    // watches: the hive is taken once it showed the desktop.
    ASSERT_TRUE(eventually([&] {
        return readFile(dataFolder() + "/Logs/quillora-desktop.log").find("] show ") !=
               std::string::npos;
    }));
    const FolderState files = folderState(dataFolder());
    const std::string userHiveText = readFile(userHive());
    std::optional<json> results;
    {
        const ReadOnlyFolder readOnly(dataFolder(), {"Logs", "cefCache"});
        if (!readOnly.active()) GTEST_SKIP() << "no way to make a folder read-only for root here";
        std::printf("data folder made read-only by a %s\n", readOnly.how().c_str());
        results = step({{"requests",
                         {request("POST", "http://filesystem/art/new.jpg", "new"),
                          request("POST", "http://filesystem/new/folder/x.bin", "new"),
                          json{{"method", "POST"},
                               {"url", "http://filesystem/art/big.bin"},
                               {"generate", 10 * 1024 * 1024}},
                          request("DELETE", "http://filesystem/art/a.jpg"),
                          request("POST", "http://themes/screensaver/playlist", R"(["art/b.jpg"])"),
                          request("POST", "http://themes/wallpaper/playlist", R"(["art/b.jpg"])"),
                          json{{"url", "http://filesystem/art/a.jpg"}, {"hash", true}},
                          request("GET", "http://themes/screensaver/settings")}}});
        // Checked while the folder is still read-only: nothing was written.
        EXPECT_EQ(changes(files, folderState(dataFolder())), FolderState{});
    }
    // A file that does not open is 500; a folder that cannot be made, a
    // file or an old playlist script that cannot be deleted are access
    // denied, 401; a wallpaper playlist of which nothing could be linked
    // is 500.
    EXPECT_EQ(statusesOf(results), (std::vector<json>{500, 401, 500, 401, 401, 500, 200, 200}));
    if (results) {
        EXPECT_EQ((*results)[6]["hash"], fnv1a(patternBytes(1000)));
    }
    EXPECT_EQ(changes(files, folderState(dataFolder())), FolderState{});
    EXPECT_EQ(readFile(userHive()), userHiveText);

    EXPECT_EQ(
        statusesOf(step({{"requests", {request("POST", "http://filesystem/art/new.jpg", "new")}}})),
        std::vector<json>{200});
    EXPECT_EQ(readFile(dataFolder() + "/filesystem/art/new.jpg"), "new");
    const auto chromium = descendantsOf(program->pid());
    closePage();
    expectEndsCleanly(*program, chromium);
}

// A user hive that cannot be read is never written: setting writes are
// refused with the status of their failure, reads answer the defaults, and
// the file stays exactly as it was.
TEST_F(FaultTest, AnUnreadableHiveIsNeverOverwritten) {
    struct Variant {
        std::string name;
        std::function<void(const std::string&)> breakHive;
        int settingWrite;  // the status of writes through the system's own settings
        std::string logLine;
    };
    const std::vector<Variant> variants{
        // Not parsed: the hive reads as empty and refuses writes (ERROR_BADDB,
        // no code of its own: 500), with a log line naming the file.
        {"garbage",
         [](const std::string& hive) {
             writeFile(hive,
                       "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Broken\n"
                       "\"Name\"=dword:xyz\n\x01\x02\n");
         },
         500, "the hive is not read and will not be written until it is repaired"},
        // A folder in the hive's place cannot be read: access denied, 401.
        {"a folder", [](const std::string& hive) { fs::create_directories(hive + "/inside"); }, 401,
         ""},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        fs::remove_all(userHive());
        variant.breakHive(userHive());
        const FolderState before = hiveFolder();
        forgetSteps();
        auto program = start({});
        const auto results = step(
            {{"requests",
              {request("GET", "http://themes/screensaver/settings"),
               request("PUT", "http://themes/screensaver/settings/screensaver-timeout", "900"),
               request("PUT", "http://themes/screensaver/settings/screensaver-logon-screen",
                       "true"),
               request("PUT", "http://themes/powersettings/settings/turn-off-displays-timeout",
                       "300"),
               request("PUT", "http://themes/wallpaper/settings", R"({"rotate-frequency": 600})"),
               request("PUT", "http://themes/assistant/settings",
                       R"({"enable-assistant-startup": false})"),
               request("GET", "http://themes/assistant/settings"),
               request("GET", "http://themes/powersettings/settings")}}});
        ASSERT_TRUE(results) << readFile(home_ / "stderr.txt");
        const int write = variant.settingWrite;
        EXPECT_EQ(statusesOf(results),
                  (std::vector<json>{200, write, write, write, write, 500, 200, 200}));
        EXPECT_EQ((*results)[0]["body"],
                  R"({"screensaver_logon_screen": false, "screensaver_timeout": 600})");
        EXPECT_EQ((*results)[6]["body"], R"({"enable-assistant-startup": true})");
        EXPECT_EQ(
            (*results)[7]["body"],
            R"({"is_laptop": false, "turn_off_displays_timeout": {"ac_value": 600, "dc_value": 300}, )"
            R"("lockscreen_timeout": {"ac_value": 60, "dc_value": 60}})");
        const auto chromium = descendantsOf(program->pid());
        closePage();
        expectEndsCleanly(*program, chromium);
        EXPECT_EQ(changes(before, hiveFolder()), FolderState{});
        if (!variant.logLine.empty()) {
            const std::string log = appLog();
            EXPECT_NE(log.find("registry: " + userHive() + " line "), std::string::npos) << log;
            EXPECT_NE(log.find(variant.logLine), std::string::npos);
        }
        fs::remove_all(dataFolder() + "/Logs");
    }
}

// Chromium's renderer of the page killed: the run files a crash report
// under its own name and goes on; the window still closes and the program
// ends cleanly.
TEST_F(FaultTest, AKilledRendererIsReportedAndTheProgramStillEndsCleanly) {
    auto program = start({});
    // The page holds 300 MB, which tells its renderer from the others.
    constexpr long kHeld = 300L * 1024 * 1024;
    ASSERT_EQ(
        statusesOf(step(
            {{"hold", kHeld}, {"requests", {request("GET", "http://themes/assistant/settings")}}})),
        std::vector<json>{200})
        << readFile(home_ / "stderr.txt");
    int renderer = 0;
    long largest = 0;
    for (const int pid : renderersOf(program->pid())) {
        const long resident = memoryKilobytes(pid, "VmRSS");
        if (resident > largest) largest = resident, renderer = pid;
    }
    ASSERT_GT(largest, kHeld / 1024) << "no renderer holds the page's memory";
    const auto chromium = descendantsOf(program->pid());
    ASSERT_EQ(::kill(renderer, SIGKILL), 0);

    std::vector<fs::path> reports;
    ASSERT_TRUE(eventually(
        [&] {
            reports.clear();
            std::error_code error;
            for (const auto& entry :
                 fs::directory_iterator(dataFolder() + "/CrashReports", error)) {
                if (fs::exists(entry.path() / "complete")) reports.push_back(entry.path());
            }
            return !reports.empty();
        },
        std::chrono::seconds(30)));
    ASSERT_EQ(reports.size(), 1u);
    const std::string identity = readFile(reports[0] / "report.txt");
    EXPECT_NE(identity.find("application: Quillora Configurator\nversion: 1.0.1028-beta\n"),
              std::string::npos)
        << identity;
    EXPECT_NE(identity.find("crashed: renderer\n"), std::string::npos) << identity;
    EXPECT_TRUE(fs::exists(reports[0] / "1-cef-configurator.log"));
    EXPECT_NE(appLog().find("BugSplat Exception: 0"), std::string::npos);
    EXPECT_FALSE(program->waitForExit(std::chrono::milliseconds(0)).has_value());

    // The page is gone; the user closes its window.
    ASSERT_TRUE(askWindowToClose(x_.display()));
    expectEndsCleanly(*program, chromium);
}

// Chromium itself gone (crashed, killed): nothing can be shown any more, so
// the run ends with 0 instead of waiting for windows that never come.
TEST_F(FaultTest, ChromiumKilledEndsTheRunWithNothingLeft) {
    auto program = start({});
    ASSERT_EQ(
        statusesOf(step({{"requests", {request("GET", "http://themes/assistant/settings")}}})),
        std::vector<json>{200})
        << readFile(home_ / "stderr.txt");
    const auto chromium = descendantsOf(program->pid());
    const auto browser = std::find_if(chromium.begin(), chromium.end(), [&](int pid) {
        return platform::parentProcessId(pid) == program->pid();
    });
    ASSERT_NE(browser, chromium.end());
    ASSERT_EQ(::kill(*browser, SIGKILL), 0);

    expectEndsCleanly(*program, chromium);
    EXPECT_NE(appLog().find("Chromium closed its DevTools pipe; the run ends"), std::string::npos);
}

}  // namespace
}  // namespace quillora::testing
