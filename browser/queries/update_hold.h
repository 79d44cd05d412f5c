// The update hold: while the update checker has found an update and its
// question is open, the browser client holds the keep-alive token
// "WinSparkle"; a cancel or an error releases it, a shutdown request
// releases it and closes every window. The question outlives the last
// window: the token keeps the program until the user answers it. A check
// that has found nothing yet when the last window closes is cancelled
// instead, and what it finds afterwards no longer holds the program.
//
// One process-wide instance (instance(), kept until exit); tests make their
// own. The checker calls the three entry points on its own thread; each posts
// itself to the UI thread, so the hold is read and changed there only and
// needs no lock. An instance must outlive the tasks it posted.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quillora {

inline constexpr const char* kUpdateKeepAliveName = "WinSparkle";

// What the hold needs of the browser client.
class KeepAliveClient {
  public:
    virtual ~KeepAliveClient() = default;
    virtual void addKeepAlive(const std::string& name) = 0;
    virtual void releaseKeepAlive(const std::string& name) = 0;
    virtual void closeAllBrowsers(bool force) = 0;
};

class UpdateHold {
  public:
    static UpdateHold& instance();

    // The client a found update holds; kept weakly, so a client that is gone
    // is never held. UI thread.
    void setClient(std::weak_ptr<KeepAliveClient> client);

    // The checker's callbacks: found, cancelled or failed, shut down for the
    // update. Any thread.
    void onUpdateFound();
    void onUpdateReleased();
    void onShutdownRequest();
    // The last window closed. A pending update stays held and the answer is
    // false; otherwise later finds of the checks under way are ignored and
    // the answer is true: those checks are to be cancelled. UI thread.
    [[nodiscard]] bool onWindowsClosed();

    // UI thread.
    bool held() const { return hold_ != nullptr; }

  private:
    // True when the call went on to the UI thread instead of running here.
    bool postedToUi(void (UpdateHold::*method)());

    std::weak_ptr<KeepAliveClient> client_;
    std::shared_ptr<KeepAliveClient> hold_;
    bool windowsClosed_ = false;
};

}  // namespace quillora
