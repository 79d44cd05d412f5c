// The eight settings endpoints over a recording back end: what each request
// asks of the back end, and what it answers.
#include "browser/settings/settings_endpoints.h"

#include <gtest/gtest.h>

#include "browser/local/themes_host_handler.h"

namespace quillora {
namespace {

// Records every call as text and answers what the test set.
class RecordingSettings : public SystemSettings {
  public:
    // Each back-end call adds its name and arguments, in call order. Tests compare the whole
    // vector, so an extra call or a missing one fails as well.
    std::vector<std::string> calls;
    ErrorCode result = ErrorCode::kSuccess;  // of every operation that gives a code
    // Kept apart from result so that setDisplayTimeout can fail while setLockscreenTimeout still
    // returns result. This shows whether the lock-screen step is attempted after a display
    // failure.
    ErrorCode displayResult = ErrorCode::kSuccess;
    bool secure = true, startup = true, laptop = false;
    std::int32_t timeout = 600;
    // The display timeout has different AC (600) and DC (300) values, so the GET JSON shows which
    // field each value goes to.
    PowerTimeout display{600, 300}, lock{60, 60};

    // The comma expression records the call and then returns true.
    bool isScreensaverActive() override { return note("isScreensaverActive"), true; }
    ErrorCode activateScreensaver() override { return record("activateScreensaver"); }
    ErrorCode deactivateScreensaver() override { return record("deactivateScreensaver"); }
    ErrorCode setScreensaverPlaylist(const std::vector<std::string>& assets) override {
        return record("setScreensaverPlaylist" + list(assets));
    }
    ErrorCode readScreensaverPlaylist(std::string&) override {
        return record("readScreensaverPlaylist");
    }
    ErrorCode setWallpaperPlaylist(const std::vector<std::string>& assets) override {
        return record("setWallpaperPlaylist" + list(assets));
    }
    ErrorCode listWallpapers(std::vector<std::string>&) override {
        return record("listWallpapers");
    }
    ErrorCode setRotationFrequency(std::int32_t seconds) override {
        return record("setRotationFrequency " + std::to_string(seconds));
    }
    ErrorCode setAssistantStartup(bool enabled) override {
        return record(std::string("setAssistantStartup ") + (enabled ? "true" : "false"));
    }
    bool isAssistantStartup() override { return note("isAssistantStartup"), startup; }
    ErrorCode launchAssistant() override { return record("launchAssistant"); }
    ErrorCode setScreensaverSecure(bool value) override {
        return record(std::string("setScreensaverSecure ") + (value ? "true" : "false"));
    }
    bool isScreensaverSecure() override { return note("isScreensaverSecure"), secure; }
    ErrorCode setScreensaverTimeout(std::int32_t seconds) override {
        return record("setScreensaverTimeout " + std::to_string(seconds));
    }
    std::int32_t getScreensaverTimeout() override { return note("getScreensaverTimeout"), timeout; }
    ErrorCode setDisplayTimeout(std::uint32_t seconds) override {
        note("setDisplayTimeout " + std::to_string(seconds));
        return displayResult;
    }
    PowerTimeout getDisplayTimeout() override { return note("getDisplayTimeout"), display; }
    ErrorCode setLockscreenTimeout(std::uint32_t seconds) override {
        return record("setLockscreenTimeout " + std::to_string(seconds));
    }
    PowerTimeout getLockscreenTimeout() override { return note("getLockscreenTimeout"), lock; }
    bool isLaptop() override { return note("isLaptop"), laptop; }

  private:
    // Records a call that gives `result`.
    ErrorCode record(std::string call) {
        note(std::move(call));
        return result;
    }
    // Records a call that gives no code.
    void note(std::string call) { calls.push_back(std::move(call)); }
    // Puts a space before each asset, e.g. {"art/a.jpg", "art/b.jpg"} gives " art/a.jpg
    // art/b.jpg". An empty list gives "", so the recorded call is the bare method name.
    static std::string list(const std::vector<std::string>& assets) {
        std::string text;
        for (const auto& asset : assets) text += " " + asset;
        return text;
    }
};

// The answer to one request, together with the back-end calls that request made.
struct Answer {
    int status;
    std::string body;
    std::vector<std::string> calls;
};

class SettingsEndpointsTest : public ::testing::Test {
  protected:
    // The handler calls the factory, which copies prototype. A change to prototype therefore
    // affects only the requests sent after it. seen keeps a pointer to that copy, and its calls
    // are read while handler is still in scope.
    Answer send(const std::string& method, const std::string& path, const std::string& body = {}) {
        RecordingSettings* seen = nullptr;
        ThemesHostHandler handler(settingsThemesSetup([&] {
            auto settings = std::make_unique<RecordingSettings>(prototype);
            seen = settings.get();
            return settings;
        }));
        LocalRequest request;
        request.method = method;
        request.path = path;
        request.body.assign(body.begin(), body.end());
        LocalResponse response;
        const int status = handler.handle(request, response);
        return {status, std::string(response.body.begin(), response.body.end()), seen->calls};
    }

    // The settings each request's back end starts from. Tests set result, flags and timeouts here
    // before sending.
    RecordingSettings prototype;
};

using Calls = std::vector<std::string>;

// Timeout bodies are parsed like std::stoi. Leading spaces are skipped and trailing text is
// ignored ("  42 seconds" gives 42). Non-numbers and empty bodies give 400. 2147483648 is one past
// the int32 maximum and gives 400, while -2147483648 fits. The logon value is true only for the
// exact text "true". Unknown subpaths and unrouted methods give 501 without any back-end call. GET
// reads the secure flag first, then the timeout.
TEST_F(SettingsEndpointsTest, ScreensaverSettings) {
    struct Case {
        std::string method, path, body;
        Answer expected;
    };
    const std::string timeout = "/screensaver/settings/screensaver-timeout";
    const std::string logon = "/screensaver/settings/screensaver-logon-screen";
    const Case cases[] = {
        {"PUT", timeout, "600", {200, "", {"setScreensaverTimeout 600"}}},
        {"PUT", timeout, "  42 seconds", {200, "", {"setScreensaverTimeout 42"}}},
        {"PUT", timeout, "-5", {200, "", {"setScreensaverTimeout -5"}}},
        {"PUT",
         timeout,
         "minutes",
         {400, "Error code invalid stoi argument while parsing timeout value", {}}},
        {"PUT",
         timeout,
         "",
         {400, "Error code invalid stoi argument while parsing timeout value", {}}},
        {"PUT",
         timeout,
         "2147483648",
         {400, "Error code stoi argument out of range while parsing timeout value", {}}},
        {"PUT", timeout, "-2147483648", {200, "", {"setScreensaverTimeout -2147483648"}}},
        {"PUT", logon, "true", {200, "", {"setScreensaverSecure true"}}},
        {"PUT", logon, "True", {200, "", {"setScreensaverSecure false"}}},
        {"PUT", logon, "1", {200, "", {"setScreensaverSecure false"}}},
        {"PUT", logon, "true ", {200, "", {"setScreensaverSecure false"}}},
        {"PUT", "/screensaver/settings", "600", {501, "", {}}},
        {"PUT", "/screensaver/settings/", "600", {501, "", {}}},
        {"PUT", "/screensaver/settings/other", "600", {501, "", {}}},
        {"DELETE", timeout, "", {501, "", {}}},
        {"GET",
         "/screensaver/settings",
         "",
         {200,
          R"({"screensaver_logon_screen": true, "screensaver_timeout": 600})",
          {"isScreensaverSecure", "getScreensaverTimeout"}}},
        {"PUT", "/screensaver/activation", "", {200, "", {"activateScreensaver"}}},
        {"GET", "/screensaver/activation", "", {501, "", {}}},
    };
    // The trace names the case, so a failure shows which row broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path + " " + c.body);
        const Answer answer = send(c.method, c.path, c.body);
        EXPECT_EQ(answer.status, c.expected.status);
        EXPECT_EQ(answer.body, c.expected.body);
        EXPECT_EQ(answer.calls, c.expected.calls);
    }
}

// Registry read and write failures map to 500, access denied to 401, an already shown slideshow to
// 403, and not found to 404. Every one of them has an empty body.
TEST_F(SettingsEndpointsTest, BackEndFailuresBecomeStatusesWithoutBody) {
    const std::pair<ErrorCode, int> cases[] = {{ErrorCode::kRegistryReadFailed, 500},
                                               {ErrorCode::kRegistryWriteFailed, 500},
                                               {ErrorCode::kAccessDenied, 401},
                                               {ErrorCode::kSlideshowAlreadyShown, 403},
                                               {ErrorCode::kNotFound, 404}};
    for (const auto& [code, status] : cases) {
        SCOPED_TRACE(toNumber(code));
        prototype.result = code;
        const Answer answer = send("PUT", "/screensaver/activation");
        EXPECT_EQ(answer.status, status);
        EXPECT_EQ(answer.body, "");
    }
}

// A display-timeout PUT calls setDisplayTimeout and then setLockscreenTimeout with the same
// seconds. A bad number gives the same stoi message as the screensaver timeout. lockscreen-timeout
// has no route of its own, so it answers 501.
TEST_F(SettingsEndpointsTest, PowerSettings) {
    const std::string path = "/powersettings/settings/turn-off-displays-timeout";
    EXPECT_EQ(send("PUT", path, "300").calls,
              (Calls{"setDisplayTimeout 300", "setLockscreenTimeout 300"}));
    EXPECT_EQ(send("PUT", path, "0").status, 200);
    EXPECT_EQ(send("PUT", path, "x").body,
              "Error code invalid stoi argument while parsing timeout value");
    EXPECT_EQ(send("PUT", "/powersettings/settings/lockscreen-timeout", "300").status, 501);
    EXPECT_EQ(send("PUT", "/powersettings/settings", "300").status, 501);

    prototype.displayResult = ErrorCode::kRegistryWriteFailed;  // the lock-screen step is not tried
    const Answer failed = send("PUT", path, "300");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.calls, Calls{"setDisplayTimeout 300"});

    // The GET body takes is_laptop and both AC/DC pairs straight from the getters: 600/300 for the
    // display and 60/60 for the lock screen.
    prototype.laptop = true;
    const Answer got = send("GET", "/powersettings/settings");
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(
        got.body,
        R"({"is_laptop": true, "turn_off_displays_timeout": {"ac_value": 600, "dc_value": 300}, )"
        R"("lockscreen_timeout": {"ac_value": 60, "dc_value": 60}})");
}

// A playlist body may be an array of strings, a single string, null (an empty list) or an object.
// An object's values are passed in key order, so "z" then "a" arrives as a then z. A non-string
// element, a bare number, a nested array, an empty body and malformed JSON all give 400 without a
// call. No answer has a body.
TEST_F(SettingsEndpointsTest, PlaylistBodies) {
    struct Case {
        std::string body;
        int status;
        Calls calls;
    };
    const Case cases[] = {
        {R"(["art/a.jpg", "art/b.jpg"])", 200, {"setScreensaverPlaylist art/a.jpg art/b.jpg"}},
        {R"([])", 200, {"setScreensaverPlaylist"}},
        {R"("art/a.jpg")", 200, {"setScreensaverPlaylist art/a.jpg"}},
        {R"({"z": "art/z.jpg", "a": "art/a.jpg"})",
         200,
         {"setScreensaverPlaylist art/a.jpg art/z.jpg"}},
        {R"(null)", 200, {"setScreensaverPlaylist"}},
        {R"(["art/a.jpg", 5])", 400, {}},
        {R"(5)", 400, {}},
        {R"([["nested"]])", 400, {}},
        {"", 400, {}},
        {"[", 400, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Answer answer = send("POST", "/screensaver/playlist", c.body);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, "");
        EXPECT_EQ(answer.calls, c.calls);
    }
    EXPECT_EQ(send("POST", "/wallpaper/playlist", R"(["art/a.jpg"])").calls,
              Calls{"setWallpaperPlaylist art/a.jpg"});
    EXPECT_EQ(send("GET", "/wallpaper/playlist").status, 501);
    // kFailure, like the registry failures, turns into 500.
    prototype.result = ErrorCode::kFailure;
    EXPECT_EQ(send("POST", "/screensaver/playlist", R"(["a.jpg"])").status, 500);
}

// Only a non-negative integer is passed on: 600 and 0 stay, while -5, 1.5, "600", true, a missing
// key and a non-object all fall back to 60. Large integers are cut to int32: 2147483648 becomes
// -2147483648 and 4294967295 becomes -1. Bodies that are not JSON give 400 with the fixed message
// and no call.
TEST_F(SettingsEndpointsTest, WallpaperRotationFrequency) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"rotate-frequency": 600})", "600"},
        {R"({"rotate-frequency": 0})", "0"},
        {R"({"rotate-frequency": -5})", "60"},
        {R"({"rotate-frequency": 1.5})", "60"},
        {R"({"rotate-frequency": "600"})", "60"},
        {R"({"rotate-frequency": true})", "60"},
        {R"({})", "60"},
        {R"([600])", "60"},
        {R"({"rotate-frequency": 2147483648})", "-2147483648"},
        {R"({"rotate-frequency": 4294967295})", "-1"},
    };
    for (const auto& [body, seconds] : cases) {
        SCOPED_TRACE(body);
        const Answer answer = send("PUT", "/wallpaper/settings", body);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.calls, Calls{"setRotationFrequency " + seconds});
    }
    // Each const char* is converted to std::string, so the trace and send receive strings.
    for (const std::string body : {"", "not json", "{"}) {
        SCOPED_TRACE(body);
        const Answer answer = send("PUT", "/wallpaper/settings", body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body, "Error code 101 while parsing json");
        EXPECT_TRUE(answer.calls.empty());
    }
}

// Only the JSON boolean false disables startup. The string "false", the number 0, a missing key
// and a non-object body all enable it. An empty body is not JSON and gives 400.
TEST_F(SettingsEndpointsTest, AssistantSettingsAndLaunch) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"enable-assistant-startup": false})", "false"},
        {R"({"enable-assistant-startup": true})", "true"},
        {R"({})", "true"},
        {R"({"enable-assistant-startup": "false"})", "true"},
        {R"({"enable-assistant-startup": 0})", "true"},
        {R"(false)", "true"},
    };
    for (const auto& [body, flag] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(send("PUT", "/assistant/settings", body).calls,
                  Calls{"setAssistantStartup " + flag});
    }
    const Answer bad = send("PUT", "/assistant/settings", "");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body, "Error code 101 while parsing json");

    prototype.startup = false;
    const Answer got = send("GET", "/assistant/settings");
    EXPECT_EQ(got.body, R"({"enable-assistant-startup": false})");
    EXPECT_EQ(send("PUT", "/assistant/launch").calls, Calls{"launchAssistant"});
    EXPECT_EQ(send("POST", "/assistant/launch").status, 501);
    EXPECT_EQ(send("DELETE", "/assistant/settings").status, 501);
}

// An OPTIONS request answers 204 and lists the route's methods in Access-Control-Allow-Methods.
// The timeout subpath announces "PUT,GET", the same as its parent settings route.
TEST_F(SettingsEndpointsTest, PreflightsAnnounceEachRoutesMethods) {
    const std::pair<std::string, std::string> cases[] = {
        {"/screensaver/settings/screensaver-timeout", "PUT,GET"},
        {"/screensaver/activation", "PUT"},
        {"/wallpaper/playlist", "POST"},
        {"/powersettings/settings", "PUT,GET"},
    };
    for (const auto& [path, methods] : cases) {
        SCOPED_TRACE(path);
        ThemesHostHandler handler(
            settingsThemesSetup([] { return std::make_unique<RecordingSettings>(); }));
        LocalRequest request;
        request.method = "OPTIONS";
        request.path = path;
        LocalResponse response;
        EXPECT_EQ(handler.handle(request, response), 204);
        EXPECT_EQ(response.headers["Access-Control-Allow-Methods"], methods);
    }
}

}  // namespace
}  // namespace quillora
