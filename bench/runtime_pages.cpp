// The runtime measured from a real page, in one run against its baselines:
// (a) a small request to an intercepted host against the same bytes from
// nginx on loopback, (b) a 20 MB response the same two ways, timed in the
// page from fetch() to the last byte, (c) creating a browser to its first
// load end against bare Chromium opening the same page in a new window, the
// two in turns.
//
// Runs under an Xvfb of its own, with a data folder, a cache folder and an
// nginx (127.0.0.1 only) of its own; `make bench` runs it. Everything runs on
// the main thread, which is the runtime's UI thread.
#include "browser/local/local_host_factories.h"
#include "runtime/chromium/chromium_command_line.h"
#include "runtime/chromium/chromium_process.h"
#include "runtime/chromium/devtools_connection.h"
#include "runtime/client.h"
#include "runtime/life_span_handler.h"
#include "runtime/load_handler.h"
#include "runtime/runtime.h"
#include "runtime/threads.h"
#include "tests/support/loopback_port.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace quillora::bench {
namespace {

using namespace quillora::runtime;
using quillora::testing::TempFolder;
using Clock = std::chrono::steady_clock;

constexpr int kSmallBytes = 512;
constexpr int kLargeBytes = 20 * 1000 * 1000;
constexpr int kBrowserRuns = 25;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// nginx serving `root` on 127.0.0.1, in the foreground, ended with us.
class Nginx {
  public:
    Nginx(const std::string& root, const TempFolder& folder)
        : port_(quillora::testing::unusedLoopbackPort()) {
        const std::string config = folder / "nginx.conf";
        std::ofstream(config)
            << "worker_processes 1; daemon off; master_process off;\n"
            << "error_log " << (folder / "error.log") << "; pid " << (folder / "nginx.pid") << ";\n"
            << "events { worker_connections 64; }\n"
            << "http { access_log off; sendfile on; tcp_nopush on; etag off;\n"
            << "  client_body_temp_path " << folder.path() << "; proxy_temp_path " << folder.path()
            << "; fastcgi_temp_path " << folder.path() << "; uwsgi_temp_path " << folder.path()
            << "; scgi_temp_path " << folder.path() << ";\n"
            << "  types { text/html html; text/plain txt; application/octet-stream bin; }\n"
            << "  server { listen 127.0.0.1:" << port_ << "; root " << root
            << "; add_header Cache-Control no-store; } }\n";
        const std::string prefix = folder.path() + "/";
        std::vector<std::string> args{"/usr/sbin/nginx", "-p", prefix, "-c", config};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
        for (int i = 0; i < 200 && pid_ > 0 && !accepts(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~Nginx() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool running() const { return pid_ > 0 && accepts(port_); }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    int port_;
    pid_t pid_ = -1;
};

// Runs the UI loop until `done` or `timeoutMs`.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool finished = false;
    std::function<void()> check = [&] {
        if (done() || Clock::now() >= deadline) {
            finished = true;
            QuitMessageLoop();
            return;
        }
        PostDelayedTask(TID_UI, check, 2);
    };
    PostTask(TID_UI, check);
    while (!finished) RunMessageLoop();
    return done();
}

class BenchApp : public App, public BrowserProcessHandler {
  public:
    BrowserProcessHandler* GetBrowserProcessHandler() override { return this; }
    void OnContextInitialized() override { ready = true; }
    bool ready = false;
};

// Notes when each browser's main frame ends its load, and closes.
class BenchClient : public Client, public LifeSpanHandler, public LoadHandler {
  public:
    LifeSpanHandler* GetLifeSpanHandler() override { return this; }
    LoadHandler* GetLoadHandler() override { return this; }
    void OnAfterCreated(BrowserRef browser) override { browsers.push_back(browser); }
    void OnBeforeClose(BrowserRef) override { ++closed; }
    void OnLoadEnd(BrowserRef browser, FrameRef frame, int) override {
        if (!frame->IsMain()) return;
        loadEnds.push_back({browser->GetIdentifier(), Clock::now()});
        // As the program's client does: a page out of sight runs throttled.
        browser->GetHost()->ShowWindow();
    }
    std::vector<BrowserRef> browsers;
    std::vector<std::pair<int, Clock::time_point>> loadEnds;
    int closed = 0;
};

const char* kMeasurePage = R"(<!doctype html><script>
const time = async url => { const t0 = performance.now(); const r = await fetch(url, {cache: 'no-store'});
  await r.arrayBuffer(); return performance.now() - t0; };
const median = a => [...a].sort((x, y) => x - y)[a.length >> 1];
(async () => {
  const ours = 'http://filesystem/bench/', theirs = location.origin + '/bench/';
  const small = {ours: [], theirs: []}, large = {ours: [], theirs: []};
  for (let i = 0; i < 30; i++) { await time(ours + 'small.txt'); await time(theirs + 'small.txt'); }
  for (let i = 0; i < 300; i++) {
    small.ours.push(await time(ours + 'small.txt?' + i)); small.theirs.push(await time(theirs + 'small.txt?' + i)); }
  await time(ours + 'large.bin'); await time(theirs + 'large.bin');
  for (let i = 0; i < 7; i++) {
    large.ours.push(await time(ours + 'large.bin?' + i)); large.theirs.push(await time(theirs + 'large.bin?' + i)); }
  const result = {small: {ours: median(small.ours), theirs: median(small.theirs)},
                  large: {ours: median(large.ours), theirs: median(large.theirs)}};
  await fetch('http://filesystem/bench/result.json', {method: 'POST', body: JSON.stringify(result)});
})();
</script>)";

// Bare Chromium with our switches and no launcher, driven over its pipe from
// this thread between the runtime's turns: it opens a page in a new window of
// its own, timed to the main frame's load end. It runs beside the runtime so
// that the two are measured in turns, under the same load.
class BareChromium {
  public:
    explicit BareChromium(const std::string& userDataDir) {
        ChromiumLaunch launch{chromiumProgram(), userDataDir, geteuid() == 0};
        std::vector<std::string> argv;
        for (const auto& arg :
             chromiumArguments(launch, Settings{}, CommandLine({launch.program}))) {
            // Our launcher window is not part of bare Chromium.
            if (!arg.starts_with("--app=") && !arg.starts_with("--window-position"))
                argv.push_back(arg);
        }
        argv.push_back("about:blank");
        if (chromium_.start(argv, "") != ErrorCode::kSuccess) return;
        connection_ =
            std::make_unique<DevToolsConnection>(loop_, chromium_.socketFd(), chromium_.socketFd());
        connection_->start(
            [this](const std::string& method, const nlohmann::json& params,
                   const std::string& sessionId) { onEvent(method, params, sessionId); },
            [this] { stopped_ = true; });
        bool attached = false;
        connection_->send(
            "Target.setAutoAttach",
            {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, {},
            [&](const nlohmann::json&, const ProtocolError*) { attached = true; });
        // The first window (about:blank) is attached too; it is not measured.
        ready_ =
            runUntil([&] { return attached; }) && runUntil([&] { return !pageSession_.empty(); });
    }

    ~BareChromium() {
        if (connection_) {
            connection_->send("Browser.close");
            chromium_.waitForExit(std::chrono::seconds(5));
        }
        chromium_.kill();
    }

    // Milliseconds from asking for the window to its load end; nothing when
    // it did not load within 30 s.
    std::optional<double> open(const std::string& url) {
        if (!ready_) return std::nullopt;
        pageSession_.clear();
        stopped_ = false;
        detached_ = false;
        const auto started = Clock::now();
        std::string targetId;
        connection_->send("Target.createTarget", {{"url", url}, {"newWindow", true}}, {},
                          [&](const nlohmann::json& result, const ProtocolError*) {
                              targetId = result.value("targetId", "");
                          });
        if (!runUntil([&] { return stopped_ && !targetId.empty(); })) return std::nullopt;
        const double milliseconds = millisecondsSince(started);
        // Closed before the runtime's turn, so that its window does not go
        // while the other is measured.
        bool closed = false;
        connection_->send("Target.closeTarget", {{"targetId", targetId}}, {},
                          [&](const nlohmann::json&, const ProtocolError*) { closed = true; });
        runUntil([&] { return closed && detached_; });
        return milliseconds;
    }

  private:
    void onEvent(const std::string& method, const nlohmann::json& params,
                 const std::string& sessionId) {
        if (method == "Target.attachedToTarget" &&
            params["targetInfo"].value("type", "") == "page") {
            pageSession_ = params.value("sessionId", "");
            connection_->send("Page.enable", nlohmann::json::object(), pageSession_);
            connection_->send("Runtime.runIfWaitingForDebugger", nlohmann::json::object(),
                              pageSession_);
        } else if (method == "Target.detachedFromTarget" &&
                   params.value("sessionId", "") == pageSession_) {
            detached_ = true;
        } else if (method == "Page.frameStoppedLoading" && sessionId == pageSession_ &&
                   !pageSession_.empty()) {
            stopped_ = true;
        }
    }

    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!done() && Clock::now() < deadline) {
            loop_.post([this] { loop_.quit(); }, std::chrono::milliseconds(1));
            loop_.run();
        }
        return done();
    }

    ChromiumProcess chromium_;
    EventLoop loop_;
    std::unique_ptr<DevToolsConnection> connection_;
    std::string pageSession_;
    bool stopped_ = false;
    bool detached_ = false;
    bool ready_ = false;
};

void report(const char* what, double ours, const char* theirsName, double theirs,
            const char* target) {
    std::printf("%-44s median %9.3f ms   %-14s median %9.3f ms   ratio %.2f %s\n", what, ours,
                theirsName, theirs, theirs > 0 ? ours / theirs : 0.0, target);
}

int run(const char* jsonFile) {
    quillora::testing::XServer display;
    TempFolder data, cache, nginxFolder, bareCache;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    const std::string store = data / "RirUzuzezUrizi/filesystem";
    std::filesystem::create_directories(store + "/bench");
    std::string small(kSmallBytes, 'x'), large(kLargeBytes, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31);
    std::ofstream(store + "/bench/small.txt", std::ios::binary) << small;
    std::ofstream(store + "/bench/large.bin", std::ios::binary) << large;
    std::ofstream(store + "/bench/page.html") << kMeasurePage;
    std::ofstream(store + "/bench/blank.html")
        << "<!doctype html><title>blank</title><p>local page</p>";
    Nginx nginx(store, nginxFolder);
    if (!display.running() || !nginx.running()) {
        std::fprintf(stderr, "runtime_pages: needs Xvfb and nginx (scripts/install-deps)\n");
        return 1;
    }

    auto app = std::make_shared<BenchApp>();
    Settings settings;
    settings.cache_path = cache.path();
    if (Initialize(settings, app, nullptr) != ErrorCode::kSuccess ||
        !runUntil([&] { return app->ready; }, 30000))
        return 1;
    // The measuring pages stand in for the application's own.
    registerLocalHostFactories(RegisterSchemeHandlerFactory,
                               {{}, {}, AppPages(nginx.origin() + "/", store + "/bench")});
    auto client = std::make_shared<BenchClient>();

    // (a) and (b): measured by the page itself.
    BrowserHost::CreateBrowser({}, client, nginx.origin() + "/bench/page.html", {});
    const std::string result = store + "/bench/result.json";
    runUntil(
        [&] { return std::filesystem::exists(result) && std::filesystem::file_size(result) > 0; },
        300000);
    const auto measured = nlohmann::json::parse(std::ifstream(result), nullptr, false);

    // (c): our browser creation to its first load end, in turns with bare
    // Chromium opening the same page.
    std::vector<double> ours, bare;
    const std::string blank = "file://" + store + "/bench/blank.html";
    {
        BareChromium bareChromium(bareCache.path());
        for (int i = 0; i < kBrowserRuns; ++i) {
            const std::size_t before = client->loadEnds.size();
            const auto started = Clock::now();
            BrowserHost::CreateBrowser({}, client, blank, {});
            if (!runUntil([&] { return client->loadEnds.size() > before; }, 30000)) break;
            ours.push_back(
                std::chrono::duration<double, std::milli>(client->loadEnds.back().second - started)
                    .count());
            const int closed = client->closed;
            client->browsers.back()->GetHost()->CloseBrowser(true);
            if (!runUntil([&] { return client->closed > closed; }, 30000)) break;
            const auto theirs = bareChromium.open(blank);
            if (!theirs) break;
            bare.push_back(*theirs);
        }
    }
    Shutdown();

    if (measured.is_discarded()) {
        std::fprintf(stderr, "runtime_pages: the page reported nothing\n");
        return 1;
    }
    const double smallOurs = measured["small"].value("ours", 0.0),
                 smallTheirs = measured["small"].value("theirs", 0.0);
    const double largeOurs = measured["large"].value("ours", 0.0),
                 largeTheirs = measured["large"].value("theirs", 0.0);
    std::printf("== runtime_pages (Chromium under Xvfb; page-to-page times from the page)\n");
    report("small request (512 B), intercepted host", smallOurs, "nginx", smallTheirs,
           "(target <= 0.5)");
    report("20 MB response, intercepted host", largeOurs, "nginx", largeTheirs, "(target <= 1.0)");
    std::printf("%-44s %9.1f MB/s   %-14s %9.1f MB/s   throughput ratio %.2f\n",
                "20 MB response throughput, intercepted", kLargeBytes / 1000.0 / largeOurs, "nginx",
                kLargeBytes / 1000.0 / largeTheirs, largeTheirs / largeOurs);
    report("browser created to first load end (local)", median(ours), "bare Chromium", median(bare),
           "(target <= 0.8)");
    if (jsonFile != nullptr) {
        const nlohmann::json figures{
            {"small", {{"ours", smallOurs}, {"theirs", smallTheirs}}},
            {"large", {{"ours", largeOurs}, {"theirs", largeTheirs}}},
            {"browser", {{"ours", median(ours)}, {"theirs", median(bare)}}}};
        std::ofstream(jsonFile) << figures.dump(2) << "\n";
    }
    return 0;
}

}  // namespace
}  // namespace quillora::bench

// With a file name, the medians (in milliseconds) are also written there as
// JSON for the benchmark table.
int main(int argc, char** argv) { return quillora::bench::run(argc > 1 ? argv[1] : nullptr); }
