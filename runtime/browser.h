// A browser (one page target of Chromium with its window), its host and its
// frames.
//
// Browsers are created by the runtime on the UI thread and shared through
// std::shared_ptr. The identifier, the client and the window handle never
// change and may be read on any thread (the render side gets the same
// objects); GetMainFrame and GetFrame give the UI thread's view and are
// called there. Host operations may be called from any thread: they post to
// the IO thread, where the protocol traffic runs.
#pragma once

#include "runtime/process_message.h"
#include "runtime/settings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace quillora::runtime {

class Browser;
class BrowserHost;
class Client;
class Frame;
using BrowserRef = std::shared_ptr<Browser>;
using FrameRef = std::shared_ptr<Frame>;

// Chromium's number for a browser window (Browser.getWindowForTarget).
using WindowHandle = std::int64_t;

class Frame {
  public:
    Frame(std::weak_ptr<Browser> browser, std::string id, std::string url, bool isMain)
        : browser_(std::move(browser)), id_(std::move(id)), url_(std::move(url)), isMain_(isMain) {}

    const std::string& GetIdentifier() const { return id_; }
    // The address of the frame's document when this object was made.
    const std::string& GetURL() const { return url_; }
    bool IsMain() const { return isMain_; }
    BrowserRef GetBrowser() const { return browser_.lock(); }
    // Navigates this frame.
    void LoadURL(const std::string& url) const;

  private:
    std::weak_ptr<Browser> browser_;
    std::string id_;
    std::string url_;
    bool isMain_;
};

class BrowserHost {
  public:
    // Opens a browser asynchronously: OnAfterCreated of the client's
    // life-span handler follows on the UI thread. The window stays out of
    // sight until ShowWindow. False when the runtime does not run.
    static bool CreateBrowser(const WindowInfo& windowInfo, std::shared_ptr<Client> client,
                              const std::string& url, const BrowserSettings& settings);

    // Non-forced: the page's beforeunload handler is asked (through the
    // client's before-unload dialog callback). Forced: it is not.
    void CloseBrowser(bool forceClose) const;
    WindowHandle GetWindowHandle() const { return window_; }
    // Puts the window where its parameters say (and full screen when asked).
    void ShowWindow() const;
    BrowserRef GetBrowser() const { return browser_.lock(); }
    std::shared_ptr<Client> GetClient() const { return client_; }
    const WindowInfo& windowInfo() const { return windowInfo_; }

    BrowserHost(std::weak_ptr<Browser> browser, std::shared_ptr<Client> client, WindowHandle window,
                WindowInfo info)
        : browser_(std::move(browser)),
          client_(std::move(client)),
          window_(window),
          windowInfo_(std::move(info)) {}

  private:
    std::weak_ptr<Browser> browser_;
    std::shared_ptr<Client> client_;
    WindowHandle window_;
    WindowInfo windowInfo_;
};

class Browser : public std::enable_shared_from_this<Browser> {
  public:
    // Any thread: the browser is not shared yet. `mainFrameId`, when given,
    // is its main frame before the first navigation.
    static BrowserRef Make(int id, bool isPopup, std::shared_ptr<Client> client,
                           WindowHandle window, const WindowInfo& info,
                           const std::string& mainFrameId = "");

    int GetIdentifier() const { return id_; }
    bool IsSame(const BrowserRef& other) const { return other && other->id_ == id_; }
    bool IsPopup() const { return isPopup_; }
    std::shared_ptr<BrowserHost> GetHost() const { return host_; }
    // UI thread: the main frame (a frame with an empty address before the
    // first navigation) and any frame by identifier (null when unknown).
    FrameRef GetMainFrame() const;
    FrameRef GetFrame(const std::string& id) const;
    // To PID_BROWSER: the client's OnProcessMessageReceived on the UI thread.
    // To PID_RENDERER: the render-process handler's on the RENDERER thread.
    bool SendProcessMessage(ProcessId target, const ProcessMessageRef& message);

    // UI thread, by the runtime: what the frames are now.
    void updateFrame(const std::string& id, const std::string& url, bool isMain);
    void removeFrame(const std::string& id) { frames_.erase(id); }

  private:
    Browser(int id, bool isPopup) : id_(id), isPopup_(isPopup) {}

    const int id_;
    const bool isPopup_;
    std::shared_ptr<BrowserHost> host_;
    std::map<std::string, FrameRef> frames_;
    std::string mainFrameId_;
};

}  // namespace quillora::runtime
