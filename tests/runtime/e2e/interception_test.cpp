// Local hosts end to end: what a page asks of a registered host (fetch, a
// synchronous request, a pre-flight, an upload, a ranged <video> request)
// runs through the host's resource handler on the IO thread and comes back
// to the page; another host goes to the network untouched; a request the
// page gives up reaches Cancel.
#include "browser/local/local_host_factories.h"
#include "runtime/threads.h"
#include "tests/runtime/e2e/recording_host.h"
#include "tests/runtime/e2e/runtime_fixture.h"
#include "tests/support/http_server.h"

#include <algorithm>
#include <map>

namespace quillora::runtime::testing {
namespace {

using quillora::testing::HttpServer;
using quillora::testing::ScopedEnv;
using quillora::testing::TempFolder;

// 3 << 20 = 3145728 bytes, written into the page in place of UPLOAD_SIZE.
constexpr int kUploadSize = 3 << 20;

// Each entry of `runs` is one request the page makes; its outcome goes to
// the app host as POST /report "name=outcome".
const char* kPage = R"(<!doctype html><body><script>
function report(name, value) { return fetch('/report', {method: 'POST', body: name + '=' + value}); }
const wait = ms => new Promise(ok => setTimeout(ok, ms));
const runs = {
  fetch: () => fetch('/text?x=1').then(r => r.text().then(t =>
      [r.status, r.statusText, r.headers.get('content-type'), r.headers.get('x-answer'), t].join('|'))),
  sync: () => { const x = new XMLHttpRequest(); x.open('GET', '/sync', false); x.send(); return x.status + '|' + x.responseText; },
  preflight: () => fetch('http://api.test/put', {method: 'PUT', headers: {'Content-Type': 'application/json'},
      body: '{"a":1}'}).then(r => r.status + '|' + r.statusText),
  upload: () => { const big = new Uint8Array(UPLOAD_SIZE); for (let i = 0; i < big.length; i++) big[i] = (i * 7) & 255;
      return fetch('http://filesystem/e2e/upload.bin', {method: 'POST', body: big}).then(r => r.status); },
  cancel: () => { const c = new AbortController();
      const held = fetch('/hold', {signal: c.signal}).then(() => 'answered', e => e.name);
      fetch('/after-hold').then(() => c.abort()); return held; },
  video: async () => {
      const canvas = document.createElement('canvas'); canvas.width = 64; canvas.height = 48;
      const g = canvas.getContext('2d'); const recorder = new MediaRecorder(canvas.captureStream(25), {mimeType: 'video/webm'});
      const chunks = []; recorder.ondataavailable = e => chunks.push(e.data); recorder.start();
      for (let i = 0; i < 15; i++) { g.fillStyle = 'hsl(' + i * 24 + ',80%,50%)'; g.fillRect(0, 0, 64, 48); await wait(40); }
      const stopped = new Promise(ok => recorder.onstop = ok); recorder.stop(); await stopped;
      await fetch('http://filesystem/e2e/clip.webm', {method: 'POST', body: new Blob(chunks, {type: 'video/webm'})});
      const v = document.createElement('video'); v.muted = true; document.body.appendChild(v);
      const loaded = new Promise((ok, fail) => { v.onloadeddata = ok; v.onerror = () => fail(new Error('code ' + v.error.code)); });
      v.src = 'http://filesystem/e2e/clip.webm'; await loaded; return v.videoWidth + 'x' + v.videoHeight; },
};
fetch('/hold-nav').catch(() => {});
(async () => { for (const name in runs) {
  try { await report(name, await runs[name]()); } catch (e) { await report(name, 'failed: ' + e.message); } } })();
</script></body>)";

class InterceptionTest : public RuntimeFixture {
  protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        ScriptedHost::Answer text;
        // The status is left at its default, which the test expects to be 200. X-Answer is exposed
        // so the page's fetch can read it.
        text.statusText = "Fine";
        text.headers.push_back({"X-Answer", "yes"});
        text.headers.push_back({"Access-Control-Expose-Headers", "X-Answer"});
        text.body = "plain text";
        app_->route("/text?x=1", text);
        ScriptedHost::Answer page;
        page.mimeType = "text/html";
        page.body = pageText();
        app_->route("/index.html", page);
        app_->route("/second.html", page);
        // The positional answers give status, status text, mime type, headers and body. /hold and
        // /hold-nav set the next field, and the test expects them to be cancelled rather than
        // answered.
        app_->route("/sync", {200, "", "text/plain", {}, "synchronous", false, ""});
        app_->route("/report", {});
        app_->route("/hold", {200, "", "text/plain", {}, "", true, ""});
        app_->route("/hold-nav", {200, "", "text/plain", {}, "", true, ""});
        // /after-hold names /hold in its last field. The page aborts /hold only after /after-hold
        // answers.
        app_->route("/after-hold", {200, "", "text/plain", {}, "", false, "/hold"});
        // These CORS headers let the JSON PUT pass its pre-flight; without them the page would
        // report a failure instead of 200|Stored.
        api_->route("/put", {200,
                             "Stored",
                             "text/plain",
                             {{"Access-Control-Allow-Origin", "*"},
                              {"Access-Control-Allow-Methods", "PUT"},
                              {"Access-Control-Allow-Headers", "content-type"}},
                             "",
                             false,
                             ""});
        other_.route("/plain", 200, "not intercepted");
        // Served by the network; its own request stays there, its report
        // goes to the intercepted host.
        other_.route(
            "/page.html", 200,
            "<script>fetch('/plain').then(r => r.text()).then(t => fetch('http://app.test/report', "
            "{method: 'POST', body: 'other=' + t}));</script>",
            "text/html");

        // app.test and api.test are answered by the scripted hosts and logged. Any other host,
        // other_ included, is left to the network.
        ASSERT_TRUE(RegisterSchemeHandlerFactory(
            "http", "app.test", std::make_shared<RecordingFactory>(app_, appLog_)));
        ASSERT_TRUE(RegisterSchemeHandlerFactory(
            "http", "api.test", std::make_shared<RecordingFactory>(api_, apiLog_)));
        // Each local host factory is wrapped so its calls land in localLog_. The filesystem host
        // that takes the upload and the clip is one of them.
        ASSERT_TRUE(registerLocalHostFactories(
            [this](const std::string& scheme, const std::string& host,
                   std::shared_ptr<SchemeHandlerFactory> factory) {
                return RegisterSchemeHandlerFactory(
                    scheme, host, std::make_shared<RecordingFactory>(factory, localLog_));
            },
            {{}, {}, AppPages("http://app.test/index.html", "")}));
    }

    std::string pageText() const {
        std::string page = kPage;
        // 11 is the length of UPLOAD_SIZE. If the marker were missing, find would return npos and
        // replace would throw.
        page.replace(page.find("UPLOAD_SIZE"), 11, std::to_string(kUploadSize));
        return page;
    }

    // name to outcome, from the page's reports
    std::map<std::string, std::string> reports() const {
        std::map<std::string, std::string> found;
        for (const auto& request : appLog_->requests()) {
            if (request.url != "http://app.test/report") continue;
            // The body is name=value, split at the first '='. A later report with the same name
            // replaces the earlier one.
            const auto equals = request.uploadStart.find('=');
            found[request.uploadStart.substr(0, equals)] = request.uploadStart.substr(equals + 1);
        }
        return found;
    }

    static bool contains(const std::vector<std::string>& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    TempFolder data_;
    // Declared after data_, so the folder exists before XDG_DATA_HOME points at it. The filesystem
    // host stores its files there for the fixture's lifetime.
    ScopedEnv dataHome_{"XDG_DATA_HOME", data_.path()};
    std::shared_ptr<ScriptedHost> app_ = std::make_shared<ScriptedHost>();
    std::shared_ptr<ScriptedHost> api_ = std::make_shared<ScriptedHost>();
    std::shared_ptr<HostLog> appLog_ = std::make_shared<HostLog>();
    std::shared_ptr<HostLog> apiLog_ = std::make_shared<HostLog>();
    std::shared_ptr<HostLog> localLog_ = std::make_shared<HostLog>();
    // A real server on the network side; its requests must never reach a handler.
    HttpServer other_;
};

TEST_F(InterceptionTest, PageRequestsRunThroughTheHandlersAndBack) {
    open("http://app.test/index.html");
    // The page makes six runs, each reporting once. The video recording and the 3 MiB upload take
    // time, so this wait is given longer.
    ASSERT_TRUE(runUntil([this] { return reports().size() == 6; }, 30000))
        << ::testing::PrintToString(reports());
    open(other_.origin() + "/page.html");
    // The other page's report adds the seventh entry, "other".
    ASSERT_TRUE(runUntil([this] { return reports().size() == 7; }))
        << ::testing::PrintToString(reports());

    const std::map<std::string, std::string> expected{
        {"fetch", "200|Fine|text/plain|yes|plain text"},
        {"sync", "200|synchronous"},
        {"preflight", "200|Stored"},
        {"upload", "200"},
        {"other", "not intercepted"},
        {"cancel", "AbortError"},
        {"video", "64x48"},
    };
    const auto outcomes = reports();
    for (const auto& [name, outcome] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outcomes.at(name), outcome);
    }

    // The order the runtime promises handlers, all on the IO thread.
    EXPECT_EQ(appLog_->callsStartingWith("ProcessRequest GET /text").size(), 1u);
    const std::vector<std::string> textCalls{
        "ProcessRequest GET /text?x=1", "GetResponseHeaders /text?x=1 200",
        "ReadResponse /text?x=1 10", "ReadResponse /text?x=1 end"};
    std::vector<std::string> seen;
    for (const auto& call : appLog_->calls()) {
        // Keeps this URL's calls except those starting with Create, so only the handler steps
        // remain. 10 is the length of "plain text".
        if (call.find(" /text?x=1") != std::string::npos && call.rfind("Create", 0) != 0)
            seen.push_back(call);
    }
    EXPECT_EQ(seen, textCalls);
    // Every recorded call, for app.test and for the local hosts, ran on the IO thread.
    EXPECT_TRUE(appLog_->allOnIo());
    EXPECT_TRUE(localLog_->allOnIo());

    // The pre-flight reached the handler before the request it cleared.
    EXPECT_EQ(apiLog_->callsStartingWith("ProcessRequest"),
              (std::vector<std::string>{"ProcessRequest OPTIONS /put", "ProcessRequest PUT /put"}));

    // The whole upload arrived and the filesystem host stored it.
    std::string upload(kUploadSize, '\0');
    // Rebuilds the page's bytes as (i * 7) & 255; for example, i = 40 gives 280 & 255 = 24.
    for (int i = 0; i < kUploadSize; ++i)
        upload[static_cast<std::size_t>(i)] = static_cast<char>((i * 7) & 255);
    EXPECT_EQ(quillora::testing::readFile(data_ / "RirUzuzezUrizi/filesystem/e2e/upload.bin"),
              upload);

    // The video element asked for a range and was answered in part.
    bool ranged = false;
    for (const auto& request : localLog_->requests()) {
        if (request.url != "http://filesystem/e2e/clip.webm" || request.method != "GET") continue;
        for (const auto& [name, value] : request.headers)
            ranged = ranged || (name == "Range" && value.rfind("bytes=", 0) == 0);
    }
    EXPECT_TRUE(ranged);
    // 206 is Partial Content: the handler answered only part of the file.
    EXPECT_TRUE(contains(localLog_->calls(), "GetResponseHeaders /e2e/clip.webm 206"));

    // The other host was reached over the network, not through a handler.
    EXPECT_GE(other_.requestCount(), 2);  // the page and its request (and perhaps an icon)
    for (const auto* log : {appLog_.get(), apiLog_.get(), localLog_.get()}) {
        for (const auto& request : log->requests())
            EXPECT_EQ(request.url.find("127.0.0.1"), std::string::npos);
    }

    // Given up by the page: the aborted fetch, then the one pending when the
    // page navigated away.
    EXPECT_TRUE(contains(appLog_->calls(), "Cancel /hold"));
    // /hold-nav stays pending for as long as the page stays.
    EXPECT_FALSE(contains(appLog_->calls(), "Cancel /hold-nav"));
    // Navigating the main frame away gives up the pending /hold-nav, which must then reach Cancel.
    client_->created.at(0)->GetMainFrame()->LoadURL("http://app.test/second.html");
    EXPECT_TRUE(runUntil([this] { return contains(appLog_->calls(), "Cancel /hold-nav"); }));
}

}  // namespace
}  // namespace quillora::runtime::testing
