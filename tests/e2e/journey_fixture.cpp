#include "tests/e2e/journey_fixture.h"

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "common/assistant_command.h"
#include "common/desktop_control.h"
#include "platform/window_messages.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;

// The assistant's menu command "Quit".
constexpr std::uintptr_t kQuitCommand = 1002;

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Draws each image on a canvas, stores it, sends the requests, and reports
// before it closes the window (which would take an image request with it).
constexpr const char* kArtPageScript = R"(
function solidJpeg(colour) {
  const canvas = document.createElement('canvas');
  canvas.width = 320;
  canvas.height = 200;
  const context = canvas.getContext('2d');
  context.fillStyle = colour;
  context.fillRect(0, 0, canvas.width, canvas.height);
  return new Promise(function (resolve) { canvas.toBlob(resolve, 'image/jpeg', 0.95); });
}
async function status(method, url, body) {
  try { return (await fetch(url, {method: method, body: body})).status; } catch (e) { return 'error'; }
}
(async function () {
  const statuses = [];
  for (const [name, colour] of IMAGES) {
    statuses.push(await status('POST', 'http://filesystem/art/' + name, await solidJpeg(colour)));
  }
  for (const [method, url, body] of REQUESTS) statuses.push(await status(method, url, body));
  await fetch('/report/statuses?' + encodeURIComponent(JSON.stringify(statuses)));
  RirUzuzezUriziCloseConfigurator();
})();
)";

}  // namespace

void JourneyFixture::TearDown() {
    // Quillora leaves the assistant running, as on Windows; the test ends it
    // the way the user does, from its menu, and by force only if that fails.
    for (const int pid : assistantsOfThisTest()) {
        platform::WindowHandle window = 0;
        std::intptr_t result = 0;
        if (platform::findWindow(kAssistantWindowClass, window) == platform::kErrorSuccess) {
            // A window gone by now is as good as one that quit: the wait below decides.
            (void)platform::sendMessage(window, platform::kWmCommand, kQuitCommand, 0, result);
        }
        if (!eventually([&] { return !processRuns(pid); })) {
            ADD_FAILURE() << "the assistant " << pid << " did not quit";
            ::kill(pid, SIGKILL);
            eventually([&] { return !processRuns(pid); });
        }
    }
    // The desktop service is detached from whoever started it and ends with
    // its display: nothing else of the test may outlive the X server.
    const std::vector<int> services = desktopServicesOfThisTest();
    x_.stop();
    for (const int pid : services) {
        if (!eventually([&] { return !processRuns(pid); })) {
            ADD_FAILURE() << "quillora-desktop " << pid << " outlived its display";
            ::kill(pid, SIGKILL);
            eventually([&] { return !processRuns(pid); });
        }
    }
}

void JourneyFixture::serveArtPage(const std::vector<SolidImage>& images,
                                  const std::vector<PageRequest>& requests) {
    std::ostringstream page;
    page << "<!doctype html><html><body><script>\nconst IMAGES = [";
    for (const auto& image : images) {
        std::ostringstream colour;
        colour << image.colour;
        page << "[" << jsonString(image.name) << ", " << jsonString(colour.str()) << "], ";
    }
    page << "];\nconst REQUESTS = [";
    for (const auto& request : requests) {
        page << "[" << jsonString(request.method) << ", " << jsonString(request.url) << ", "
             << jsonString(request.body) << "], ";
    }
    page << "];\n" << kArtPageScript << "</script></body></html>";
    content_.route("/v2/latest/index.html", 200, page.str(), "text/html");
}

std::optional<std::string> JourneyFixture::runArtPage(
    const std::map<std::string, std::optional<std::string>>& extra) {
    auto configurator = start({}, extra);
    // A configurator that ends early (another one runs) ends the wait too.
    eventually(
        [&] {
            return waitForReport("statuses", std::chrono::milliseconds(0)) ||
                   configurator->waitForExit(std::chrono::milliseconds(0));
        },
        std::chrono::seconds(60));
    auto statuses = waitForReport("statuses", std::chrono::milliseconds(0));
    EXPECT_TRUE(statuses) << readFile(home_ / "stderr.txt");
    EXPECT_EQ(configurator->waitForExit(std::chrono::seconds(60)), 0);
    return statuses;
}

void JourneyFixture::layDemoPlayer() {
    fs::create_directories(webAppFolder());
    for (const auto& entry : fs::directory_iterator(QUILLORA_SOURCE_DIR "/demo/player")) {
        fs::copy_file(entry.path(), webAppFolder() + "/" + entry.path().filename().string());
    }
}

std::vector<int> JourneyFixture::assistantsOfThisTest() const {
    return processesWithRuntimeFolder(kAssistantProcessName, home_ / "run");
}

std::vector<int> JourneyFixture::desktopServicesOfThisTest() const {
    return processesWithRuntimeFolder(kDesktopProgramName, home_ / "run");
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string playlistOf(const std::vector<SolidImage>& images) {
    std::string list = "[";
    for (const auto& image : images) {
        if (list.size() > 1) list += ",";
        list += jsonString("art/" + image.name);
    }
    return list + "]";
}

}  // namespace quillora::testing
