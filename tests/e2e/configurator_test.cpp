// The configurator for real: the window on a 1920 x 1080 screen, a page on
// the test's content server using the bindings, the four hosts and the page
// queries, then closing itself; a second configurator; load errors; update
// checks cut short by closing the window, and an update question that
// outlives it; a missing Chromium; the crash switch.
#include <signal.h>

#include <filesystem>
#include <thread>

#include "platform/desktop_windows.h"
#include "platform/processes.h"
#include "tests/e2e/program_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/window_manager.h"

#include <X11/Xlib.h>

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;

// Reports what the bindings, the hosts and the queries answer, then waits
// for the test's word (/v2/close-now answering 200) to close its window.
const char* kPage = R"(<!doctype html><html><body>
<iframe src="/v2/other.html"></iframe>
<script>
function query(request) {
  return new Promise(function (resolve) {
    cefQuery({request: request, persistent: false,
              onSuccess: function (r) { resolve('ok:' + r); },
              onFailure: function (code) { resolve('fail:' + code); }});
  });
}
function thrown(f) { try { f(); return 'no error'; } catch (e) { return e.message; } }
function status(url, init) { return fetch(url, init).then(function (r) { return r.status; }, function (e) { return 'error'; }); }
(async function () {
  SSBridge.setUserDefaultsValue('blue', 'theme');
  report('bindings', {
    clientVersion: SSBridge.clientVersion, globalVersion: RirUzuzezUriziClientVersion(),
    capabilities: RirUzuzezUriziCapabilities(), language: RirUzuzezUriziOSLanguage(),
    appcast: SSBridge.appCastUrl === RirUzuzezUriziAppCastUrl() ? RirUzuzezUriziAppCastUrl() : 'differs',
    updates: SSBridge.updatesJsonUrl, theme: SSBridge.userDefaultsValueForKey('theme'),
    wrongCount: thrown(function () { SSBridge.userDefaultsValueForKey(); }),
    noUrl: thrown(function () { RirUzuzezUriziOpenUrl(); }),
    noMessage: thrown(function () { RirUzuzezUriziLog(); }),
    logged: typeof RirUzuzezUriziLog('a page line'),
    opened: RirUzuzezUriziOpenUrl('https://example.com/art', 'second'),
    refused: RirUzuzezUriziOpenUrl('file:///etc/passwd')});
  report('hosts', {
    themes: await status('http://themes/screensaver/settings/screensaver-timeout'),
    filesystem: await status('http://filesystem/hello.txt'),
    notifications: await status('http://notifications/native?messageid=none', {method: 'POST'}),
    initialload: await status('http://initialload/?screen=0'),
    elsewhere: await status('http://unregistered.invalid/')});
  report('queries', [await query('QSS.GetLaunchedFromURL'), await query('QSS.IsAutoUpdateOn'),
                     await query('QSS.SetAutoUpdateOn'), await query('QSS.IsAutoUpdateOn'),
                     await query('QSS.SetAutoUpdateOff'), await query('QSS.IsAutoUpdateOn'),
                     await query('QSS.Nothing')]);
  for (;;) {
    if ((await fetch('/v2/close-now')).status == 200) break;
    await new Promise(function (r) { setTimeout(r, 100); });
  }
  report('closing', true);
  RirUzuzezUriziCloseConfigurator();
})();
</script></body></html>)";

const char* kOtherPage = R"(<script>
cefQuery({request: 'QSS.GetLaunchedFromURL', onSuccess: function (r) { report('frame', 'ok:' + r); },
          onFailure: function (code) { report('frame', 'fail:' + code); }});
</script>)";

class ConfiguratorTest : public ProgramFixture {
  protected:
    explicit ConfiguratorTest(XServer::Layout layout = XServer::Layout::OneLargeMonitor)
        : ProgramFixture(layout) {}

    void SetUp() override {
        ProgramFixture::SetUp();
        content_.route("/v2/latest/index.html", 200, reportScript("") + kPage, "text/html");
        content_.route("/v2/other.html", 200, reportScript("") + kOtherPage, "text/html");
        writeFile(home_ / "bin/xdg-open",
                  "#!/bin/sh\nprintf '%s|' \"$@\" >> \"" + home_ / "opened" + "\"\n");
        fs::permissions(home_ / "bin/xdg-open", fs::perms::owner_all);
    }
    void letThePageClose() { content_.route("/v2/close-now", 200, "yes"); }
    std::map<std::string, std::optional<std::string>> withFakeDesktop() {
        return {{"PATH", home_ / "bin" + ":/usr/bin:/bin"}};
    }
};

TEST_F(ConfiguratorTest, ThePageUsesBindingsHostsAndQueriesThenClosesTheProgram) {
    fs::create_directories(dataFolder() + "/filesystem");
    writeFile(dataFolder() + "/filesystem/hello.txt", "hello");
    auto program = start({}, withFakeDesktop());

    const auto bindings = waitForReport("bindings");
    ASSERT_TRUE(bindings) << readFile(home_ / "stderr.txt");
    const std::string origin = content_.origin();
    EXPECT_EQ(*bindings, R"({"clientVersion":"W1.0.1028-beta","globalVersion":"W1.0.1028-beta",)"
                         R"("capabilities":1007,"language":"en_US",)"
                         R"("appcast":")" +
                             origin +
                             R"(/v2/installer/latest/appcast-win.xml",)"
                             R"("updates":")" +
                             origin +
                             R"(/v2/latest/content/updates.json","theme":"blue",)"
                             R"("wrongCount":"Incorrect number of arguments",)"
                             R"("noUrl":"Invalid function call. Missing url parameter.",)"
                             R"("noMessage":"Invalid function call. Missing log message.",)"
                             R"("logged":"undefined","opened":true,"refused":true})");
    EXPECT_NE(readFile(userHive()).find("\"theme\"=\"blue\""), std::string::npos);

    const auto hosts = waitForReport("hosts");
    ASSERT_TRUE(hosts);
    const std::string expectedHosts =
        R"({"themes":200,"filesystem":200,"notifications":400,"initialload":200,"elsewhere":"error"})";
    EXPECT_EQ(*hosts, expectedHosts);
    EXPECT_EQ(waitForReport("queries"),
              R"(["ok:","ok:false","ok:true","ok:true","ok:true","ok:false","fail:-1"])");
    // A page of the same server that is not under the start address gets
    // the bindings but no answers to its queries.
    EXPECT_EQ(waitForReport("frame"), R"("fail:-1")");

    // 1280 x 800, centred: the window is in sight once its page loaded.
    const std::vector<WindowRect> centred{{320, 140, 1280, 800}};
    EXPECT_TRUE(eventually([&] { return windowsInSight() == centred; }));
    EXPECT_EQ(windowsInSight(), centred);

    letThePageClose();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
    const std::string log = appLog();
    EXPECT_NE(log.find("[app] [info] Application is starting up: Configurator"), std::string::npos);
    EXPECT_EQ(log.find("a page line"), std::string::npos);
    EXPECT_EQ(log.find("Chromium closed its DevTools pipe"), std::string::npos);  // closed by us
    EXPECT_NE(log.find("Refused to open \"file:///etc/passwd\""), std::string::npos);
    EXPECT_EQ(readFile(home_ / "opened"), "https://example.com/art|");
}

// The other instance's window comes to the front and gets the focus; the
// second process leaves without a window or a log line.
TEST_F(ConfiguratorTest, ASecondConfiguratorBringsTheFirstForwardAndEnds) {
    auto first = start({});
    ASSERT_TRUE(waitForReport("queries")) << readFile(home_ / "stderr.txt");
    ASSERT_TRUE(eventually([] { return windowsInSight().size() == 1; }));

    // Another window covers it and takes the focus.
    Display* display = XOpenDisplay(x_.display().c_str());
    ASSERT_NE(display, nullptr);
    const Window cover =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1920, 1080, 0, 0, 0);
    XMapRaised(display, cover);
    XSync(display, False);
    XSetInputFocus(display, cover, RevertToParent, CurrentTime);
    XSync(display, False);

    const ChildResult second = runChild(QUILLORA_PROGRAM, {},
                                        {{"XDG_DATA_HOME", home_ / "data"},
                                         {"XDG_RUNTIME_DIR", home_ / "run"},
                                         {"QUILLORA_REGISTRY_DIR", home_ / "registry"},
                                         {"QUILLORA_CONTENT_SERVER", content_.origin()},
                                         {"QUILLORA_MESSAGE_BOX_TIMEOUT", "1"}});
    EXPECT_EQ(second.exitCode, 0);

    const auto windows = platform::topLevelWindows();
    ASSERT_FALSE(windows.empty());
    EXPECT_NE(windows.front().id, cover);  // no longer on top
    EXPECT_TRUE(windows.front().visible);
    const auto chromium = descendantsOf(first->pid());
    EXPECT_NE(std::find(chromium.begin(), chromium.end(), windows.front().processId),
              chromium.end());
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    EXPECT_EQ(focus, windows.front().id);
    XCloseDisplay(display);

    const std::string log = appLog();
    EXPECT_EQ(log.find("Application is starting up"), log.rfind("Application is starting up"));
    letThePageClose();
    EXPECT_EQ(first->waitForExit(std::chrono::seconds(60)), 0);
}

// A start page that cannot be reached is replaced by the local error page
// with the message for the error; a missing error page is not tried again.
TEST_F(ConfiguratorTest, ALoadErrorShowsTheErrorPageOnce) {
    std::string closedOrigin;  // a port that answers nothing once its server is gone
    {
        HttpServer gone;
        closedOrigin = gone.origin();
    }
    fs::create_directories(webAppFolder());
    // The window closes only once the report arrived: closed at once, it
    // could take the report's request with it.
    writeFile(
        webAppFolder() + "/error.html",
        "<script>var sent = new Image(); sent.onload = sent.onerror = function () {"
        " RirUzuzezUriziCloseConfigurator(); }; sent.src = '" +
            content_.origin() +
            "/report/error?' + encodeURIComponent(JSON.stringify(location.search));</script>");
    auto program = start({"--verbose"}, {{"QUILLORA_CONTENT_SERVER", closedOrigin}});
    const auto search = waitForReport("error");
    ASSERT_TRUE(search) << readFile(home_ / "stderr.txt");
    EXPECT_EQ(*search,
              "\"?message=Quillora%20can%E2%80%99t%20connect%20to%20server.%20Please%20try%20again%"
              "20later.\"");
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);

    fs::remove(webAppFolder() + "/error.html");
    program = start({"--verbose"}, {{"QUILLORA_CONTENT_SERVER", closedOrigin}});
    ASSERT_TRUE(waitForLogLine("The error page could not be loaded"))
        << readFile(home_ / "stderr.txt");
    program->kill();
    const std::string log = appLog();
    const std::string run = log.substr(log.rfind("Application is starting up"));
    std::size_t errors = 0;
    for (std::size_t at = run.find("OnLoadError"); at != std::string::npos;
         at = run.find("OnLoadError", at + 1)) {
        ++errors;
    }
    EXPECT_EQ(errors, 2u);  // the start page, then the error page, and no more
}

// The dialogs (xmessage) `pid` has open now.
std::vector<int> dialogsOf(int pid) {
    std::vector<int> dialogs;
    for (int child : descendantsOf(pid)) {
        for (const auto& process : platform::processSnapshot()) {
            if (process.pid == child && process.exeName == "xmessage") dialogs.push_back(child);
        }
    }
    return dialogs;
}

// A dialog's text: the last element of its command line.
std::string dialogText(int pid) {
    const std::string commandLine = readFile("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string trimmed = commandLine.substr(0, commandLine.size() - 1);
    return trimmed.substr(trimmed.rfind('\0') + 1);
}

// A configurator page that starts an update check with its dialogs, then
// closes its window at the test's word.
const char* kCheckingPage = R"(<script>
cefQuery({request: 'QSS.CheckForUpdates', onSuccess: async function (r) {
  report('checked', r);
  while ((await fetch('/v2/close-now')).status != 200) await new Promise(function (w) { setTimeout(w, 100); });
  RirUzuzezUriziCloseConfigurator();
}});</script>)";

const char* kAppcastPath = "/v2/installer/latest/appcast-win.xml";

// Closing the window while the check still waits for its feed (a slow
// server) ends the program at once: the check is cancelled and nothing
// shows afterwards.
TEST_F(ConfiguratorTest, ClosingTheWindowWhileTheFeedIsOnItsWayEndsTheProgramAtOnce) {
    content_.route("/v2/latest/index.html", 200, reportScript("") + kCheckingPage, "text/html");
    content_.stall(kAppcastPath);
    auto program = start({"--verbose"}, {{"QUILLORA_MESSAGE_BOX_TIMEOUT", std::nullopt}});
    ASSERT_EQ(waitForReport("checked"), "\"true\"") << readFile(home_ / "stderr.txt");
    ASSERT_TRUE(eventually([&] {
        const auto targets = content_.targets();
        return std::find(targets.begin(), targets.end(), kAppcastPath) != targets.end();
    }));

    letThePageClose();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0)
        << "the program outlived its window";
    EXPECT_TRUE(waitForLogLine("Update check cancelled"));
    const std::string log = appLog();
    EXPECT_EQ(log.find("Update check failed"), std::string::npos);
}

// A found update's question outlives the window: the program runs on until
// the user answers it. A configurator started meanwhile shows the question
// again instead of the "already running" box, and ends.
TEST_F(ConfiguratorTest, AnUpdateQuestionKeepsTheProgramUntilAnsweredAndASecondStartShowsItAgain) {
    content_.route("/v2/latest/index.html", 200, reportScript("") + kCheckingPage, "text/html");
    content_.route(kAppcastPath, 200,
                   "<rss><channel><item><enclosure url=\"x\" "
                   "sparkle:version=\"1.0.2000\"/></item></channel></rss>",
                   "application/xml");
    // Dialogs wait for the user, as they would on a desktop.
    auto program = start({"--verbose"}, {{"QUILLORA_MESSAGE_BOX_TIMEOUT", std::nullopt}});
    ASSERT_EQ(waitForReport("checked"), "\"true\"") << readFile(home_ / "stderr.txt");
    std::vector<int> dialogs;
    ASSERT_TRUE(eventually([&] { return (dialogs = dialogsOf(program->pid())).size() == 1; }));
    EXPECT_NE(dialogText(dialogs.front()).find("1.0.2000"), std::string::npos);

    letThePageClose();
    ASSERT_TRUE(waitForLogLine("OnBeforeClose"));
    ASSERT_TRUE(eventually([] { return windowsInSight().size() == 1; }));  // the question alone
    EXPECT_FALSE(program->waitForExit(std::chrono::milliseconds(0)).has_value())
        << "the question was closed with the window";
    EXPECT_TRUE(processRuns(dialogs.front()));

    const ChildResult second = runChild(QUILLORA_PROGRAM, {},
                                        {{"XDG_DATA_HOME", home_ / "data"},
                                         {"XDG_RUNTIME_DIR", home_ / "run"},
                                         {"QUILLORA_REGISTRY_DIR", home_ / "registry"},
                                         {"QUILLORA_CONTENT_SERVER", content_.origin()},
                                         {"QUILLORA_MESSAGE_BOX_TIMEOUT", "1"},
                                         {"LC_ALL", "C"}});  // the box in English
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.err.find("already running"), std::string::npos) << second.err;
    // The question's dialog is shown anew, on top.
    std::vector<int> shownAgain;
    ASSERT_TRUE(eventually([&] {
        shownAgain = dialogsOf(program->pid());
        return shownAgain.size() == 1 && shownAgain != dialogs;
    }));
    EXPECT_NE(dialogText(shownAgain.front()).find("1.0.2000"), std::string::npos);
    EXPECT_TRUE(waitForLogLine("Update check: the question about 1.0.2000 is shown again"));
    EXPECT_FALSE(program->waitForExit(std::chrono::milliseconds(0)).has_value());

    // The user closes the question: "later", and the program ends.
    ASSERT_EQ(::kill(shownAgain.front(), SIGTERM), 0);
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
    EXPECT_TRUE(waitForLogLine("Update check: version 1.0.2000 postponed"));
    const std::string log = appLog();
    EXPECT_EQ(log.find("was closed with its window"), std::string::npos);
    EXPECT_EQ(log.find("Application is starting up"), log.rfind("Application is starting up"));
}

// Without its browser the program can show nothing: it says why on standard
// error and in a dialog, and ends with status 1 once the dialog is gone.
TEST_F(ConfiguratorTest, WithoutChromiumTheProgramSaysWhyInsteadOfEndingSilently) {
    const std::map<std::string, std::optional<std::string>> noChromium = {
        {"QUILLORA_CHROMIUM", "/nonexistent"}};
    auto program = start({}, noChromium);
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 1);
    const std::string said = readFile(home_ / "stderr.txt");
    EXPECT_NE(said.find("Chromium, which shows its pages, was not found at /nonexistent"),
              std::string::npos)
        << said;

    program = start({}, {{"QUILLORA_CHROMIUM", "/nonexistent"},
                         {"QUILLORA_MESSAGE_BOX_TIMEOUT", std::nullopt}});
    std::vector<int> dialogs;
    ASSERT_TRUE(eventually([&] { return (dialogs = dialogsOf(program->pid())).size() == 1; }))
        << readFile(home_ / "stderr.txt");
    EXPECT_NE(dialogText(dialogs.front()).find("not found at /nonexistent"), std::string::npos);
    // The program waits for the user to read it.
    EXPECT_FALSE(program->waitForExit(std::chrono::milliseconds(0)).has_value());
    ::kill(dialogs.front(), SIGTERM);
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 1);
}

TEST_F(ConfiguratorTest, TheCrashSwitchFilesAReportWithTheLogs) {
    auto program = start({"--crash"});
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(90)), -1) << readFile(home_ / "stderr.txt");
    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(dataFolder() + "/CrashReports"))
        reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    const std::string identity = readFile(reports[0] / "report.txt");
    EXPECT_NE(identity.find("application: Quillora Configurator\nversion: 1.0.1028-beta\n"),
              std::string::npos);
    EXPECT_NE(identity.find("exceptionCode: 0xc0000005\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(reports[0] / "1-cef-configurator.log"));
    EXPECT_TRUE(fs::exists(reports[0] / "2-Quillora-Configurator.log"));
    EXPECT_TRUE(fs::exists(reports[0] / "complete"));
    EXPECT_NE(appLog().find("BugSplat Exception: 3221225477"), std::string::npos);
}

// Two 1024 x 768 monitors side by side, the second one XRandR's primary.
class ConfiguratorOnTwoMonitorsTest : public ConfiguratorTest {
  protected:
    ConfiguratorOnTwoMonitorsTest() : ConfiguratorTest(XServer::Layout::TwoMonitors) {}
    void SetUp() override {
        ConfiguratorTest::SetUp();
        ASSERT_EQ(x_.run("xrandr --output DUMMY1 --primary"), 0);
    }
};

TEST_F(ConfiguratorOnTwoMonitorsTest, OpensCentredOnThePrimaryMonitor) {
    auto program = start({});
    ASSERT_TRUE(waitForReport("queries")) << readFile(home_ / "stderr.txt");
    // 990 x 620 for a 1024 x 768 monitor, in the middle of the right one.
    const std::vector<WindowRect> centred{{1024 + 17, 74, 990, 620}};
    EXPECT_TRUE(eventually([&] { return windowsInSight() == centred; }));
    EXPECT_EQ(windowsInSight(), centred);
    letThePageClose();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
}

// Under a window manager the configurator is the one window a user sees, in
// the task bar and on the screen, from its start to its end: Chromium's
// helper window never shows.
TEST_F(ConfiguratorOnTwoMonitorsTest, UnderAWindowManagerOnlyTheConfiguratorShows) {
    WindowManager manager(x_);
    ASSERT_TRUE(manager.running());
    auto program = start({});
    ASSERT_TRUE(waitForReport("queries")) << readFile(home_ / "stderr.txt");
    auto onlyTheConfigurator = [] {
        const auto clients = clientsInSight();
        return clients.size() == 1 && std::get<2>(clients[0]) == 990 &&
               std::get<3>(clients[0]) == 620 && windowsInSight().size() == 1;
    };
    EXPECT_TRUE(eventually(onlyTheConfigurator));
    // Framed by the window manager, on the primary monitor.
    const auto frames = windowsInSight();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_GE(std::get<0>(frames[0]), 1024);
    EXPECT_GT(std::get<2>(frames[0]), 990);
    // Still so a while later: nothing shows up after the page loaded.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(onlyTheConfigurator()) << ::testing::PrintToString(clientsInSight());
    letThePageClose();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
}

}  // namespace
}  // namespace quillora::testing
