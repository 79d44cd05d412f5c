// What the program's end-to-end tests share: a private X server, a home with
// its own data, configuration, registry and runtime folders, a loopback
// content server of the test's own, and build/bin/Quillora started against
// them. Pages report to the content server (or, from file pages, to the
// same server by its address) with requests to /report/NAME?JSON.
//
// Used on the test's main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/background_process.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace quillora::testing {

class ProgramFixture : public ::testing::Test {
  protected:
    explicit ProgramFixture(XServer::Layout layout) : x_(layout) {}
    // A failed test shows the program's and Chromium's logs.
    ~ProgramFixture() override;

    void SetUp() override;

    // Starts Quillora with `arguments` and the environment of the fixture
    // (changed by `extra`).
    std::unique_ptr<BackgroundProcess> start(
        const std::vector<std::string>& arguments,
        const std::map<std::string, std::optional<std::string>>& extra = {});
    // The decoded query of the first /report/NAME request, once it came.
    std::optional<std::string> waitForReport(
        const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // The run mode's application log, whole.
    std::string appLog(const std::string& mode = "Configurator") const;
    // Waits until the application log holds `line`.
    bool waitForLogLine(const std::string& line, const std::string& mode = "Configurator");

    std::string dataFolder() const { return home_ / "data/RirUzuzezUrizi"; }
    std::string webAppFolder() const { return dataFolder() + "/screensaver/webapp"; }
    std::string userHive() const { return home_ / "registry/HKEY_CURRENT_USER.reg"; }

    XServer x_;
    TempFolder home_;
    HttpServer content_;
};

// Top-level windows that show on the screen: x, y, width, height.
using WindowRect = std::tuple<int, int, int, int>;
std::vector<WindowRect> windowsInSight();
// The windows a window manager lists for the task bar (_NET_CLIENT_LIST)
// that are mapped and viewable, each where its content is on the screen
// (inside any frame), sorted.
std::vector<WindowRect> clientsInSight();

// The processes `pid` started, and those they started, now.
std::vector<int> descendantsOf(int pid);
bool processRuns(int pid);
// The running processes of the executable `exeName` whose environment has
// XDG_RUNTIME_DIR=`runtimeFolder`: those a test's programs started, even
// detached, since each test's session has a runtime folder of its own.
std::vector<int> processesWithRuntimeFolder(std::string_view exeName,
                                            const std::string& runtimeFolder);

// The script a test page includes to report: report(name, value).
std::string reportScript(const std::string& origin);

}  // namespace quillora::testing
