// What a hostile page can try against the configurator, for real: bridge
// requests of the wrong shape or nested without end, user defaults of any
// size, pages of another origin inside the configurator (a frame, a pop-up)
// reaching for the bindings and the local hosts, and notices sent through
// the bindings. The program refuses each plainly and goes on.
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "common/assistant_command.h"
#include "platform/thread_annotations.h"
#include "platform/window_messages.h"
#include "tests/e2e/program_fixture.h"
#include "tests/support/window_thread.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

// Posts `body` to the page bridge the way its script does, or with
// anything a page cares to send; answers the status.
const char* kBridgePost = R"(<script>
function bridge(path, body) {
  const x = new XMLHttpRequest();
  x.open('POST', 'https://quillora-bridge.invalid/' + path, false);
  x.setRequestHeader('Content-Type', 'text/plain');
  try { x.send(body); return x.status; } catch (e) { return 'error'; }
}
function thrown(f) { try { return typeof f(); } catch (e) { return e.message; } }
function status(url, init) {
  return fetch(url, init).then(function (r) { return r.status; }, function () { return 'error'; });
}
function xhr(method, url) {
  const x = new XMLHttpRequest();
  x.open(method, url, false);
  try { x.send(); return x.status; } catch (e) { return 'error'; }
}
</script>)";

// Fields of the wrong type in every request the bridge serves, and
// arguments nested 200,000 levels deep; then the bindings still work, and
// user defaults over the limits are refused without an exception (each
// answers undefined).
const char* kMalformedPage = R"(<script>
const levels = 200000;
report('bridge', {
  call: [bridge('call', '{"c":"1","f":1,"a":[]}'), bridge('call', '{"c":1,"f":null,"a":[]}'),
         bridge('call', '{"c":1,"f":{},"a":{}}')],
  menu: [bridge('menu', '{"c":1,"x":"10","y":0,"l":""}'), bridge('menu', '{"c":1,"x":{},"y":null,"l":5}')],
  drag: [bridge('drag', '{"c":1,"f":"yes","l":null}'), bridge('drag', '{"c":[],"f":true,"l":false}')],
  context: [bridge('context', '{"t":5,"u":null}'), bridge('context', 'null')],
  deep: bridge('call', '{"c":1,"f":1,"a":' + '['.repeat(levels) + ']'.repeat(levels) + '}'),
  unclosed: bridge('call', '['.repeat(levels)),
  version: SSBridge.clientVersion,
  theme: (SSBridge.setUserDefaultsValue('blue', 'theme'), SSBridge.userDefaultsValueForKey('theme')),
  limits: [thrown(function () { return SSBridge.setUserDefaultsValue('v'.repeat(2 << 20), 'big'); }),
           thrown(function () { return SSBridge.setUserDefaultsValue('v', 'k'.repeat(16384)); }),
           thrown(function () { return SSBridge.updateKnownNewestContent('v'.repeat(1024)); }),
           thrown(function () { return SSBridge.setUserDefaultsValue('v'.repeat(1023), 'k'.repeat(16383)); })]
});
</script>)";

// The configurator's own page: a frame of another origin in it, a pop-up of
// that origin at the first click, the page's own use of the bindings and
// the hosts, and at the test's word (/v2/navigate-now answering 200) the
// window goes on to the other origin.
const char* kAppPage = R"(<!doctype html><html><body style="margin:0">
<button id="open" style="position:fixed;left:0;top:0;width:100%;height:100%">open</button>
<iframe style="position:fixed;left:0;top:0;width:20px;height:20px" src="OTHER/evil.html?frame"></iframe>
<script>
document.getElementById('open').onclick = function () {
  window.open('OTHER/evil.html?popup', '_blank', 'popup,width=300,height=200');
};
(async function () {
  report('own', {bridge: typeof SSBridge, read: await status('http://filesystem/secret.txt'),
                 theme: (SSBridge.setUserDefaultsValue('blue', 'theme'), SSBridge.userDefaultsValueForKey('theme'))});
  while ((await status('/v2/navigate-now')) != 200) await new Promise(function (r) { setTimeout(r, 100); });
  location.href = 'OTHER/evil.html?navigated';
})();
</script></body></html>)";

// A page of another origin: what it finds and what the local hosts answer
// it; then calls it forges to the contexts of other frames (the bridge's
// address is no secret, context numbers are small), told apart by the
// status of the refusal.
const char* kEvilPage = R"(<script>
(async function () {
  const where = location.search.slice(1);
  report(where, {
    bridge: typeof SSBridge, globals: typeof RirUzuzezUriziClientVersion, query: typeof cefQuery,
    read: await status('http://filesystem/secret.txt'),
    write: await status('http://filesystem/planted.txt', {method: 'POST', body: 'planted'}),
    remove: await status('http://filesystem/secret.txt', {method: 'DELETE'}),
    settings: await status('http://themes/screensaver/settings'),
    timeout: await status('http://themes/screensaver/settings/screensaver-timeout', {method: 'PUT', body: '60'}),
    notice: await status('http://notifications/native?messageid=riruzuzezurizi.newclient&new=true', {method: 'POST'}),
    xhr: xhr('GET', 'http://filesystem/secret.txt'),
    xhrPost: xhr('POST', 'http://filesystem/planted.txt')});
  const forged = new Set();
  for (let c = 1; c <= 6; c++) {
    for (let f = 1; f <= 16; f++) {
      forged.add(bridge('call', JSON.stringify({c: c, f: f, a: [{t: 's', v: 'pwned'}, {t: 's', v: 'theme'}]})));
    }
  }
  report(where + '-forged', Array.from(forged).sort());
})();
</script>)";

// Notices through the bindings and through the notifications host; the
// configurator closes at the test's word (/v2/close-now answering 200).
const char* kNoticePage = R"(<script>
(async function () {
  SSBridge.notifyNewClient(true);
  await status('http://notifications/native?messageid=riruzuzezurizi.newcontent&new=true', {method: 'POST'});
  report('sent', true);
  while ((await status('/v2/close-now')) != 200) await new Promise(function (r) { setTimeout(r, 100); });
  RirUzuzezUriziCloseConfigurator();
})();
</script>)";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A window of the assistant's class in this process that records the
// commands it receives, for as long as it lives.
class RecordingAssistant {
  public:
    explicit RecordingAssistant(const std::string& runtimeFolder)
        : runtime_("XDG_RUNTIME_DIR", runtimeFolder),
          window_(kAssistantWindowClass,
                  [this](platform::WindowHandle, std::uint32_t message, std::uintptr_t,
                         std::intptr_t lParam) -> std::intptr_t {
                      if (message != platform::kWmCopyData) return 0;
                      const auto* data = reinterpret_cast<const platform::CopyDataStruct*>(lParam);
                      std::int32_t command[2] = {0, 0};
                      if (data->cbData == sizeof command)
                          std::memcpy(command, data->lpData, sizeof command);
                      platform::MutexLock guard(lock_);
                      received_.push_back(std::to_string(command[0]) + "/" +
                                          std::to_string(command[1]));
                      return 0;
                  }) {}
    std::vector<std::string> received() {
        platform::MutexLock guard(lock_);
        return received_;
    }

  private:
    ScopedEnv runtime_;
    platform::Mutex lock_;
    std::vector<std::string> received_ GUARDED_BY(lock_);
    WindowThread window_;  // last: gone before what its procedure uses
};

class HostilePageTest : public ProgramFixture {
  protected:
    HostilePageTest() : ProgramFixture(XServer::Layout::OneMonitor) {}

    void page(const std::string& html) {
        content_.route("/v2/latest/index.html", 200,
                       reportScript("") + kBridgePost + replaced(html, "OTHER", other_.origin()),
                       "text/html");
    }
    json reported(const std::string& name) {
        const auto text = waitForReport(name);
        return text ? json::parse(*text, nullptr, false) : json("no report");
    }

    HttpServer other_;  // another origin on the same machine
};

// Each used to end the program (an uncaught type error on the IO thread, or
// the stack overflowing while the deep value was copied); each is now
// answered 400 and the bindings go on working.
TEST_F(HostilePageTest, MalformedBridgeRequestsAreAnswered400AndTheProgramGoesOn) {
    page(kMalformedPage);
    auto program = start({});
    const json answers = reported("bridge");
    EXPECT_EQ(answers, json({{"call", {400, 400, 400}},
                             {"menu", {400, 400}},
                             {"drag", {400, 400}},
                             {"context", {400, 400}},
                             {"deep", 400},
                             {"unclosed", 400},
                             {"version", "W1.0.1028-beta"},
                             {"theme", "blue"},
                             {"limits", {"undefined", "undefined", "undefined", "undefined"}}}))
        << readFile(home_ / "stderr.txt");
    EXPECT_FALSE(program->waitForExit(std::chrono::milliseconds(0)).has_value());
    const std::string log = appLog();
    EXPECT_NE(log.find("A page's user default big was not stored: its value is longer than 1023 "
                       "characters (2097152 bytes)"),
              std::string::npos);
    EXPECT_NE(log.find("A page's user default was not stored: its name is longer than 16383 "
                       "characters"),
              std::string::npos);
    EXPECT_NE(log.find("A page's user default KnownNewestContent was not stored"),
              std::string::npos);
    // Only what fits was stored.
    const std::string hive = readFile(userHive());
    EXPECT_LT(hive.size(), 64u * 1024);
    EXPECT_EQ(hive.find("\"big\""), std::string::npos);
    EXPECT_NE(hive.find("\"" + std::string(16383, 'k') + "\"=\"" + std::string(1023, 'v') + "\""),
              std::string::npos);
}

// A page of another origin (the second server's port), in a frame of the
// configurator, as its pop-up or in its own window once it navigated
// there, gets no bindings, and the local hosts refuse it with nothing done;
// the configurator's own page still has both.
TEST_F(HostilePageTest, PagesOfAnotherOriginGetNoBindingsAndNoLocalHosts) {
    std::filesystem::create_directories(dataFolder() + "/filesystem");
    writeFile(dataFolder() + "/filesystem/secret.txt", "private art");
    other_.route("/evil.html", 200, reportScript(content_.origin()) + kBridgePost + kEvilPage,
                 "text/html");
    page(kAppPage);
    auto program = start({});
    EXPECT_EQ(reported("own"), json({{"bridge", "object"}, {"read", 200}, {"theme", "blue"}}))
        << readFile(home_ / "stderr.txt");

    const json refused = {{"bridge", "undefined"}, {"globals", "undefined"},
                          {"query", "undefined"},  {"read", 403},
                          {"write", 403},          {"remove", "error"},
                          {"settings", 403},       {"timeout", "error"},
                          {"notice", 403},         {"xhr", 403},
                          {"xhrPost", 403}};
    ASSERT_EQ(reported("frame"), refused);
    // Calls into other frames' contexts are refused (403); those naming no
    // context at all, or the frame's own empty one, do nothing (200).
    EXPECT_EQ(reported("frame-forged"), json({200, 403}));

    // The pop-up needs a click on the configurator's page.
    ASSERT_TRUE(eventually([&] { return windowsInSight().size() == 1; }));
    const auto [x, y, width, height] = windowsInSight().front();
    ASSERT_EQ(x_.run("xdotool mousemove " + std::to_string(x + width / 2) + " " +
                     std::to_string(y + height / 2) + " click 1"),
              0);
    EXPECT_EQ(reported("popup"), refused);
    EXPECT_EQ(reported("popup-forged"), json({200, 403}));

    // The configurator's own window, gone on to the other origin.
    content_.route("/v2/navigate-now", 200, "yes");
    EXPECT_EQ(reported("navigated"), refused);

    // Nothing read, written or removed for them.
    EXPECT_EQ(readFile(dataFolder() + "/filesystem/secret.txt"), "private art");
    EXPECT_FALSE(std::filesystem::exists(dataFolder() + "/filesystem/planted.txt"));
    const std::string hive = readFile(userHive());
    EXPECT_EQ(hive.find("pwned"), std::string::npos);
    EXPECT_EQ(hive.find("ScreenSaveTimeOut"), std::string::npos);
    EXPECT_NE(appLog().find("Refused GET http://filesystem/secret.txt from a page that is not the "
                            "application's: " +
                            other_.origin() + "/evil.html?frame"),
              std::string::npos);
    EXPECT_FALSE(program->waitForExit(std::chrono::milliseconds(0)).has_value());
}

// The bindings' notice reaches the assistant once; closing the window sends
// the notifications host's notice again, and only that one.
TEST_F(HostilePageTest, NoticesOfTheBindingsAreNotSentAgainWhenTheWindowCloses) {
    RecordingAssistant assistant(home_ / "run");
    page(kNoticePage);
    auto program = start({});
    ASSERT_TRUE(waitForReport("sent")) << readFile(home_ / "stderr.txt");
    const std::string newClient = std::to_string(NotifyNewClient) + "/1";
    const std::string newContent = std::to_string(NotifyNewContent) + "/1";
    EXPECT_EQ(assistant.received(), (std::vector<std::string>{newClient, newContent}));
    content_.route("/v2/close-now", 200, "yes");
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
    EXPECT_EQ(assistant.received(), (std::vector<std::string>{newClient, newContent, newContent}));
}

}  // namespace
}  // namespace quillora::testing
