// A private X server for one test: Xvfb with one 1280 x 800 or 1920 x 1080
// monitor, or Xorg with the dummy driver and two 1024 x 768 monitors side by
// side. The display number
// is one the server found free; DISPLAY is set for the test's lifetime.
//
// Used on the test's main thread only.
#pragma once

#include <sys/types.h>

#include <string>

namespace quillora::testing {

class XServer {
  public:
    enum class Layout { OneMonitor, OneLargeMonitor, TwoMonitors };

    explicit XServer(Layout layout = Layout::OneMonitor);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return pid_ > 0 && !display_.empty(); }
    // ":N"
    const std::string& display() const { return display_; }
    // Xvfb's screen as an XWD file that the server keeps up to date, the
    // software cursor included; empty for Xorg.
    std::string framebufferFile() const;
    // Runs a command line with DISPLAY set (through /bin/sh); its exit code.
    int run(const std::string& command) const;
    // Ends the server now, as the destructor would, so a test can see what
    // its clients do when their display goes; DISPLAY stays set until the
    // destructor.
    void stop();

  private:
    void startXvfb(const char* screen);
    void startXorg();
    std::string readDisplay(int fd);

    pid_t pid_ = -1;
    std::string display_;
    std::string folder_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
};

}  // namespace quillora::testing
