// The player's first frame on both monitors of the two-monitor display, as
// the start-up benchmarks see it: a page in the player's web app folder that
// reports its second animation frame to a local HTTP server, with the id of
// its monitor, and the windows of the player in sight on the screen.
//
// Used on the benchmark's main thread only.
#pragma once

#include <chrono>
#include <string>

#include "tests/support/http_server.h"

namespace quillora::bench {

class PlayerFrames {
  public:
    // Writes the page under `dataHome` (what XDG_DATA_HOME names for the
    // player).
    explicit PlayerFrames(const std::string& dataHome);

    // Replaces the page with the demo player app of `demoFolder` (its files
    // copied beside the page), which reports its frames the same way.
    void useDemoPlayer(const std::string& demoFolder);

    // The page, for a browser to show with "?id=N" for monitor N.
    const std::string& page() const { return page_; }
    // Forgets the frames reported so far: call before starting a player.
    void forget() { reports_.forgetTargets(); }
    // Whether any page reported a frame since forget().
    bool anyReported() const;
    // Until both pages drew and two large windows show; false after
    // `timeout`, with a line on standard error.
    bool waitForBothMonitors(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

  private:
    bool reported(const std::string& id) const;
    // The script that reports the second animation frame of the page.
    std::string reportScript() const;

    testing::HttpServer reports_;
    std::string page_;
};

// The top-level windows that show and are about a monitor wide.
int windowsInSight();

}  // namespace quillora::bench
