#include "tests/support/custom_xvfb.h"

#include <signal.h>

#include <cstdlib>

namespace quillora::testing {

CustomXvfb::CustomXvfb(const std::vector<std::string>& arguments, const std::string& errorFile) {
    if (const char* current = std::getenv("DISPLAY")) previousDisplay_ = current;
    std::vector<std::string> all = {"-displayfd", "1", "-noreset", "-nolisten", "tcp"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    server_ = std::make_unique<BackgroundProcess>(
        "/usr/bin/Xvfb", all, std::map<std::string, std::optional<std::string>>{}, errorFile);
    // -displayfd: the server writes its display number once it is ready.
    if (const std::optional<std::string> number = server_->readLine()) display_ = ":" + *number;
    if (running()) setenv("DISPLAY", display_.c_str(), 1);
}

CustomXvfb::~CustomXvfb() {
    // A polite end lets the server remove its lock file and socket.
    if (server_->started() && ::kill(server_->pid(), SIGTERM) == 0) (void)server_->waitForExit();
    server_.reset();
    if (previousDisplay_) {
        setenv("DISPLAY", previousDisplay_->c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

}  // namespace quillora::testing
