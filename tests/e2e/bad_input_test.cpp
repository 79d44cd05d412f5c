// Bad input from a page, for real: malformed bodies, numbers out of range,
// paths that try to leave the file store, methods and paths nobody serves,
// and a 100 MB upload. Each request gets its clear answer, changes exactly
// what it should in the data folder and the hives (usually nothing), and the
// program goes on serving.
#include <filesystem>

#include "platform/power.h"
#include "tests/e2e/step_page.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Changes = std::map<std::string, std::string>;

const std::string kDesktop = "Control Panel\\Desktop|";
const std::string kSlideshow = "Control Panel\\Personalization\\Desktop Slideshow|";
const std::string kSettings = "SOFTWARE\\Orvane Games\\RirUzuzezUrizi|";

std::string powerIndex(const char* setting, const char* which) {
    return std::string("SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes\\") +
           platform::kBalancedScheme + "\\" + platform::kVideoSubgroup + "\\" + setting + "|" +
           which;
}

// Every display-off index (on mains and battery, unlocked and locked) set to
// `data`.
Changes allPowerIndexes(const std::string& data) {
    Changes changes;
    for (const char* setting :
         {platform::kVideoPowerdownTimeout, platform::kVideoConsoleLockTimeout}) {
        for (const char* which : {"ACSettingIndex", "DCSettingIndex"}) {
            changes[powerIndex(setting, which)] = data;
        }
    }
    return changes;
}

Changes merged(Changes a, const Changes& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// One request of the table. `status` is a number, or "error" for a request
// the browser refuses after the program's pre-flight answer (`preflight`
// is then the log line of that answer, and the request itself must never
// reach the program).
struct Case {
    std::string name;
    json request;
    json status;
    std::string body = {};
    Changes hive = {};
    Changes files = {};
    std::string preflight = {};
};

std::string timeoutError(const char* reason) {
    return std::string("Error code ") + reason + " while parsing timeout value";
}

json put(const std::string& url, const std::string& body) {
    return {{"method", "PUT"}, {"url", url}, {"body", body}};
}
json post(const std::string& url, const std::string& body) {
    return {{"method", "POST"}, {"url", url}, {"body", body}};
}
json get(const std::string& url) { return {{"method", "GET"}, {"url", url}}; }
json request(const std::string& method, const std::string& url) {
    return {{"method", method}, {"url", url}};
}

const std::string kTimeout = "http://themes/screensaver/settings/screensaver-timeout";
const std::string kDisplays = "http://themes/powersettings/settings/turn-off-displays-timeout";

std::vector<Case> settingsCases(const std::string& aJpg) {
    const std::string emptyScript = "PLAYLIST.custom = { assets: [\r\n]};\r\n";
    const std::string oneScript = "PLAYLIST.custom = { assets: [\r\n'playlist/a.jpg',\r\n]};\r\n";
    return {
        // Timeouts: read like a C integer conversion, refused when they are
        // no number or do not fit 32 bits.
        {"timeout of letters", put(kTimeout, "abc"), 400, timeoutError("invalid stoi argument")},
        {"empty timeout", put(kTimeout, ""), 400, timeoutError("invalid stoi argument")},
        {"timeout beyond 32 bits", put(kTimeout, "99999999999"), 400,
         timeoutError("stoi argument out of range")},
        {"timeout below 32 bits", put(kTimeout, "-2147483649"), 400,
         timeoutError("stoi argument out of range")},
        {"a million digits", put(kTimeout, std::string(1'000'000, '9')), 400,
         timeoutError("stoi argument out of range")},
        // A negative timeout is a huge unsigned one to the system: refused.
        {"negative timeout", put(kTimeout, "-5"), 500, ""},
        {"largest timeout",
         put(kTimeout, "2147483647"),
         200,
         "",
         {{kDesktop + "ScreenSaveTimeOut", "\"2147483647\""}}},
        {"timeout with blanks and letters",
         put(kTimeout, "  42abc"),
         200,
         "",
         {{kDesktop + "ScreenSaveTimeOut", "\"42\""}}},
        {"display timeout of letters", put(kDisplays, "abc"), 400,
         timeoutError("invalid stoi argument")},
        {"display timeout beyond 32 bits", put(kDisplays, "4294967296"), 400,
         timeoutError("stoi argument out of range")},
        // The digits before the exponent are the number.
        {"display timeout with an exponent", put(kDisplays, "1e9999"), 200, "",
         merged(allPowerIndexes("dword:00000001"),
                {{"SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes|"
                  "ActivePowerScheme",
                  std::string("\"") + platform::kBalancedScheme + "\""},
                 {std::string("SYSTEM\\CurrentControlSet\\Control\\Power\\PowerSettings\\") +
                      platform::kVideoSubgroup + "\\" + platform::kVideoConsoleLockTimeout +
                      "|Attributes",
                  "dword:00000002"}})},
        // The power scheme keeps unsigned seconds, as Windows does.
        {"negative display timeout", put(kDisplays, "-5"), 200, "",
         allPowerIndexes("dword:fffffffb")},

        // JSON bodies.
        {"cut wallpaper settings",
         put("http://themes/wallpaper/settings", "{\"rotate-frequency\": "), 400,
         "Error code 101 while parsing json"},
        {"empty wallpaper settings", put("http://themes/wallpaper/settings", ""), 400,
         "Error code 101 while parsing json"},
        {"wallpaper interval beyond doubles",
         put("http://themes/wallpaper/settings", "{\"rotate-frequency\": 1e400}"), 400,
         "Error code 406 while parsing json"},
        {"negative wallpaper interval",
         put("http://themes/wallpaper/settings", "{\"rotate-frequency\": -5}"),
         200,
         "",
         {{kSlideshow + "Shuffle", "dword:00000001"}, {kSlideshow + "Interval", "dword:0000ea60"}}},
        {"wallpaper interval beyond 32 bits",
         put("http://themes/wallpaper/settings", "{\"rotate-frequency\": 4294967896}"),
         200,
         "",
         {{kSlideshow + "Interval", "dword:000927c0"}}},
        {"assistant settings in single quotes",
         put("http://themes/assistant/settings", "{'enable-assistant-startup': false}"), 400,
         "Error code 101 while parsing json"},
        {"assistant settings not an object",
         put("http://themes/assistant/settings", "[]"),
         200,
         "",
         {{kSettings + "RunAssistantWhenWindowsStart", "dword:00000001"}}},
        {"cut screensaver playlist", post("http://themes/screensaver/playlist", "[\"art/a.jpg\","),
         400, ""},
        {"screensaver playlist of numbers", post("http://themes/screensaver/playlist", "[1]"), 400,
         ""},
        {"wallpaper playlist of a cut word", post("http://themes/wallpaper/playlist", "nul"), 400,
         ""},

        // Playlist entries that climb out of the file store are skipped.
        {"screensaver playlist climbing out",
         post("http://themes/screensaver/playlist",
              R"(["art/../../../../etc/passwd", "art/..\\..\\Logs/a.jpg"])"),
         500,
         "",
         {},
         {{"screensaver/webapp/playlist", "folder"},
          {"screensaver/webapp/playlist.js", describeFile(emptyScript)}}},
        {"screensaver playlist with one entry climbing out",
         post("http://themes/screensaver/playlist", R"(["x/..\\..\\art/a.jpg", "art/a.jpg"])"),
         200,
         "",
         {},
         {{"screensaver/webapp/playlist/a.jpg", describeFile(aJpg)},
          {"screensaver/webapp/playlist.js", describeFile(oneScript)}}},
        {"wallpaper playlist climbing out",
         post("http://themes/wallpaper/playlist", R"(["art/../art/a.jpg"])"),
         500,
         "",
         {{kDesktop + "WallpaperStyle", "\"10\""}, {kDesktop + "TileWallpaper", "\"0\""}},
         {{"wallpapers", "folder"}}},
    };
}

std::vector<Case> pathAndMethodCases() {
    const std::string refused = "AsyncResourceHandler GetResponseHeaders finished: OPTIONS ";
    return {
        // The browser resolves "..", its encoded form and backslashes in an
        // address itself: what stays is a path inside the store.
        {"dot segments", get("http://filesystem/../../../etc/passwd"), 404, ""},
        {"encoded dot segments", get("http://filesystem/art/%2e%2e/%2E%2E/%2e%2e/etc/passwd"), 404,
         ""},
        {"backslash dot segments", get("http://filesystem/art\\..\\..\\..\\etc\\passwd"), 404, ""},
        // An encoded backslash passes the browser; the store refuses "..".
        {"encoded backslashes", get("http://filesystem/..%5c..%5c..%5cetc%5cpasswd"), 500, ""},
        {"two full stops in a name", get("http://filesystem/art/a..b.jpg"), 500, ""},
        {"upload climbing out", post("http://filesystem/..%5c..%5cescape.txt", "x"), 500, ""},
        {"upload through dot segments",
         post("http://filesystem/art/%2e%2e/%2e%2e/escape.txt", "x"),
         200,
         "",
         {},
         {{"filesystem/escape.txt", describeFile("x")}}},
        {"delete climbing out", request("DELETE", "http://filesystem/art/..%5c..%5cLogs"), 500, ""},
        {"delete through dot segments", request("DELETE", "http://filesystem/x/%2e%2e/%2e%2e/Logs"),
         404, ""},
        // A file that is not there is "not found": 404, and no body.
        {"missing file", get("http://filesystem/art/missing.jpg"), 404, ""},
        {"delete of a missing file", request("DELETE", "http://filesystem/art/missing.jpg"), 404,
         ""},
        {"PUT of a file", put("http://filesystem/art/a.jpg", "overwritten"), 501, ""},

        // Methods nobody serves: the pre-flight the program answers lists
        // what is served, so the browser never sends them.
        {"PATCH of a file",
         request("PATCH", "http://filesystem/art/a.jpg"),
         "error",
         "",
         {},
         {},
         refused + "/art/a.jpg Status Code: 204"},
        {"made-up method on a setting",
         request("BREW", "http://themes/screensaver/settings"),
         "error",
         "",
         {},
         {},
         refused + "/screensaver/settings Status Code: 204"},
        {"PATCH of a notification",
         request("PATCH", "http://notifications/native"),
         "error",
         "",
         {},
         {},
         refused + "/native Status Code: 204"},
        {"PUT to no route",
         put("http://themes/no/such/route", "1"),
         "error",
         "",
         {},
         {},
         refused + "/no/such/route Status Code: 501"},

        // What reaches a host without a pre-flight is answered 501.
        {"GET of no route", get("http://themes/no/such/route"), 501, ""},
        {"trailing slash", get("http://themes/assistant/settings/"), 501, ""},
        {"GET of activation", get("http://themes/screensaver/activation"), 501, ""},
        {"POST of a timeout", post(kTimeout, "600"), 501, ""},
        {"POST of wallpaper settings", post("http://themes/wallpaper/settings", "{}"), 501, ""},
        {"other notification path", get("http://notifications/other"), 501,
         "Request was unhandled"},
        {"notification without id", request("POST", "http://notifications/native"), 400,
         "messageid is a required parameter"},
        {"unknown notification", request("POST", "http://notifications/native?messageid=%3Cb%3E"),
         400, "%3Cb%3E is not a valid message"},
        {"start page of no screen", get("http://initialload/?screen=abc"), 400, ""},
    };
}

class BadInputTest : public StepPageFixture {
  protected:
    void SetUp() override {
        StepPageFixture::SetUp();
        fs::create_directories(dataFolder() + "/filesystem/art");
        fs::create_directories(webAppFolder());
        writeFile(dataFolder() + "/filesystem/art/a.jpg", aJpg_);
        writeFile(dataFolder() + "/filesystem/art/b.jpg", patternBytes(500));
        writeFile(userHive(),
                  "Windows Registry Editor Version 5.00\n\n"
                  "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                  "\"ScreenSaveTimeOut\"=\"300\"\n\n"
                  "[HKEY_CURRENT_USER\\SOFTWARE\\Orvane Games\\RirUzuzezUrizi]\n"
                  "\"RunAssistantWhenWindowsStart\"=dword:00000000\n");
        writeFile(machineHive(),
                  "Windows Registry Editor Version 5.00\n\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane Games\\RirUzuzezUrizi]\n"
                  "\"InstallPath\"=\"" +
                      home_ / "install" + "\"\n\"ScrLocation\"=\"" +
                      home_ / "install/launcher.scr" + "\"\n");
    }

    // Runs each case as one step, followed by a request that must still be
    // answered, and checks what it changed.
    void runCases(const std::vector<Case>& cases) {
        const std::string machine = readFile(machineHive());
        for (const Case& one : cases) {
            SCOPED_TRACE(one.name);
            const HiveValues hiveBefore = hiveValues(userHive());
            const FolderState filesBefore = folderState(dataFolder());
            const auto results =
                step({{"requests", {one.request, get("http://themes/assistant/settings")}}});
            ASSERT_TRUE(results && results->size() == 2) << readFile(home_ / "stderr.txt");
            EXPECT_EQ((*results)[0]["status"], one.status);
            if (one.status.is_number()) {
                EXPECT_EQ((*results)[0]["body"], one.body);
            }
            EXPECT_EQ((*results)[1]["status"], 200) << "no longer serving";
            EXPECT_EQ(changes(hiveBefore, hiveValues(userHive())), one.hive);
            EXPECT_EQ(changes(filesBefore, folderState(dataFolder())), one.files);
            EXPECT_EQ(readFile(machineHive()), machine);
            if (!one.preflight.empty()) {
                EXPECT_NE(appLog().find(one.preflight), std::string::npos);
                // The request itself never reached the program.
                const std::string method = one.request["method"];
                const std::string url = one.request["url"];
                const std::string path = url.substr(url.find('/', std::string("http://").size()));
                EXPECT_EQ(appLog().find("ProcessRequest: " + method + " " + path),
                          std::string::npos);
            }
        }
    }

    const std::string aJpg_ = patternBytes(1000);
};

TEST_F(BadInputTest, BadSettingsAndPlaylistsAreRefusedAndChangeOnlyWhatTheyShould) {
    auto program = start({});
    runCases(settingsCases(aJpg_));
    closePage();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
}

TEST_F(BadInputTest, PathsOutOfTheStoreAndUnservedMethodsAreRefused) {
    auto program = start({});
    runCases(pathAndMethodCases());
    EXPECT_TRUE(fs::exists(dataFolder() + "/Logs/Quillora-Configurator.log"));
    EXPECT_FALSE(fs::exists(dataFolder() + "/escape.txt"));
    EXPECT_FALSE(fs::exists(home_ / "data/escape.txt"));
    closePage();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
}

// 100 MB through the file store: stored whole, read back whole, and the
// program's memory stays a bounded multiple of the upload.
TEST_F(BadInputTest, AHundredMegabyteUploadIsStoredWhole) {
    constexpr std::size_t kSize = 100 * 1024 * 1024;
    auto program = start({});
    const auto results = step(
        {{"requests",
          {{{"method", "POST"}, {"url", "http://filesystem/big/upload.bin"}, {"generate", kSize}},
           {{"url", "http://filesystem/big/upload.bin"}, {"hash", true}},
           get("http://themes/assistant/settings")}}});
    ASSERT_TRUE(results && results->size() == 3) << readFile(home_ / "stderr.txt");
    const std::string expected = patternBytes(kSize);
    EXPECT_EQ((*results)[0]["status"], 200);
    const std::string stored = readFile(dataFolder() + "/filesystem/big/upload.bin");
    EXPECT_EQ(describeFile(stored), describeFile(expected));
    EXPECT_EQ((*results)[1]["status"], 200);
    EXPECT_EQ((*results)[1]["size"], kSize);
    EXPECT_EQ((*results)[1]["hash"], fnv1a(expected));
    EXPECT_EQ((*results)[2]["status"], 200);
    const long peak = memoryKilobytes(program->pid(), "VmHWM");
    std::printf("peak memory of the program after the upload: %ld kB\n", peak);
    EXPECT_GT(peak, 0);
    // The upload passes the DevTools pipe as base64 text and is copied on its
    // way to the store (about 1.2 GB at the peak today); a bound of twenty
    // times its size catches a copy per chunk or a body kept after the answer.
    EXPECT_LT(peak, 20L * 100 * 1024) << "the upload is copied too often";
    closePage();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
}

}  // namespace
}  // namespace quillora::testing
