// Chromium's page targets as browsers: creating their windows through an
// off-screen launcher app window, attaching every page, pop-up and iframe
// target (flattened sessions) and following their frames, turning protocol
// events into the client's callbacks, and carrying host operations to
// Chromium. The page bridge, dialogs and downloads are parts of their own
// that it owns and routes their events to.
//
// Lives on the IO thread: created, called and destroyed there (other threads
// post to it with postToTargets). Owned by the runtime state. Callbacks leave
// it as tasks posted to the UI thread (browser side) or the RENDERER thread
// (render side).
#pragma once

#include "runtime/browser.h"
#include "runtime/chromium/devtools_connection.h"
#include "runtime/chromium/dialog_handler.h"
#include "runtime/chromium/download_tracker.h"
#include "runtime/chromium/page_bridge.h"
#include "runtime/chromium/request_interceptor.h"
#include "runtime/scheme_handler_registry.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quillora::runtime {

class TargetManager : private PageBridge::Pages {
  public:
    TargetManager(EventLoop& io, int socketFd, std::string downloadFolder,
                  const SchemeHandlerRegistry& schemes);
    ~TargetManager();
    TargetManager(const TargetManager&) = delete;
    TargetManager& operator=(const TargetManager&) = delete;

    // Sets Chromium up; `onReady` runs (on IO) once browsers can be created,
    // `onGone` once the pipe ended without closeChromium having asked for it,
    // after every browser still open was reported closed (Chromium took them
    // with it).
    void start(std::function<void()> onReady, std::function<void()> onGone);

    // Intercepts the registered hosts (again, after a registration changed).
    void updateInterception();
    // Requests paused and not answered yet.
    std::size_t interceptedCount() const { return interceptor_.openCount(); }

    // The parts that answers from other threads come back to.
    PageBridge& bridge() { return bridge_; }
    DialogHandler& dialogs() { return dialogs_; }
    DownloadTracker& downloads() { return downloads_; }

    void createBrowser(const WindowInfo& info, std::shared_ptr<Client> client,
                       const std::string& url);
    void closeBrowser(int browserId, bool force);
    void showWindow(int browserId);
    void loadUrl(int browserId, const std::string& frameId, const std::string& url);
    // Forwards an input event to a browser's page ("Input.dispatch...").
    void dispatchInput(int browserId, const std::string& method, nlohmann::json params);
    // Asks Chromium to end (Browser.close); `done` runs when it answered or
    // the pipe ended.
    void closeChromium(std::function<void()> done);
    // Sends any command on the browser session (diagnostics and tests).
    void sendBrowserCommand(const std::string& method, nlohmann::json params,
                            DevToolsConnection::Reply reply);

  private:
    struct PageTarget {
        BrowserRef browser;
        std::string targetId;
        std::string sessionId;
        WindowHandle window = 0;
        WindowInfo info;
        bool navigated = false;  // the first real navigation began
        bool closed = false;
    };
    struct Creation {
        WindowInfo info;
        std::shared_ptr<Client> client;
        std::string url;
    };
    struct DocumentRequest {
        std::string frameId;
        std::string url;
    };

    void onEvent(const std::string& method, const nlohmann::json& params,
                 const std::string& sessionId);
    void onAttached(const nlohmann::json& params, const std::string& parentSession);
    void onDetached(const nlohmann::json& params, const std::string& parentSession);
    void setUpPage(const std::string& sessionId, const std::string& targetId, Creation creation,
                   bool isPopup);
    void prepareSession(const std::string& sessionId, const std::string& browserTargetId);
    void onPageEvent(PageTarget& page, const std::string& method, const nlohmann::json& params,
                     const std::string& sessionId);
    void onNetworkEvent(PageTarget& page, const std::string& method, const nlohmann::json& params);
    void onPaused(const nlohmann::json& params);
    void onDownloadEvent(const std::string& method, const nlohmann::json& params);
    void openNextWindow();
    PageTarget* pageForSession(const std::string& sessionId);
    PageTarget* pageForFrame(const std::string& frameId);
    FrameRef frameOf(const PageTarget& page, const std::string& frameId,
                     const std::string& url) const;

    // PageBridge::Pages methods:
    FrameRef frameOfTarget(const std::string& targetId, const std::string& frameId,
                           const std::string& url) override;
    FrameRef frame(const std::string& frameId) override;

    DevToolsConnection connection_;
    // The parts after the connection they answer through.
    RequestInterceptor interceptor_;
    PageBridge bridge_;
    DialogHandler dialogs_;
    DownloadTracker downloads_;
    std::string downloadFolder_;
    std::function<void()> onReady_;
    bool ready_ = false;
    std::string launcherTarget_;
    std::string launcherSession_;
    std::deque<Creation> creations_;  // opened by the launcher, waiting for their target
    int nextBrowserId_ = 1;
    bool closing_ = false;  // Chromium was asked to close: its pipe ending is expected
    std::map<int, PageTarget> pages_;
    std::map<std::string, int> sessionPage_;  // page and iframe sessions to their browser
    std::map<std::string, std::string> frameSession_;
    std::map<std::string, std::string> frameUrl_;
    std::map<std::string, int> frameStatus_;
    std::map<std::string, DocumentRequest> documentRequests_;
};

}  // namespace quillora::runtime
