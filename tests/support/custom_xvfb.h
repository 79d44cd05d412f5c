// An Xvfb started with arguments the shared testing::XServer does not offer
// (without XRandR, at another depth), for the cases that need such a
// server. DISPLAY is set to it while the object lives.
//
// Used on the test's main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/background_process.h"

namespace quillora::testing {

class CustomXvfb {
  public:
    // `arguments` beside the display and listening ones, e.g. {"-screen",
    // "0", "800x600x16"}; the server's standard error goes to `errorFile`
    // (what "-audit 4" says of each client, for one).
    explicit CustomXvfb(const std::vector<std::string>& arguments,
                        const std::string& errorFile = "/dev/null");
    ~CustomXvfb();
    CustomXvfb(const CustomXvfb&) = delete;
    CustomXvfb& operator=(const CustomXvfb&) = delete;

    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

  private:
    std::unique_ptr<BackgroundProcess> server_;
    std::string display_;
    std::optional<std::string> previousDisplay_;
};

}  // namespace quillora::testing
