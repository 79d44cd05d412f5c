// What the runtime's end-to-end tests share: a private X server, a cache
// folder, the runtime started with a recording client, and a way to run the
// message loop until something happened.
//
// Everything here runs on the test's main thread, which is the runtime's UI
// thread; the render-side test handler runs on the RENDERER thread.
#pragma once

#include "runtime/client.h"
#include "runtime/context_menu_handler.h"
#include "runtime/download_handler.h"
#include "runtime/js_dialog_handler.h"
#include "runtime/life_span_handler.h"
#include "runtime/load_handler.h"
#include "runtime/request_handler.h"
#include "runtime/runtime.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillora::runtime::testing {

// Records the callbacks of its browsers; shows each window at its first load
// end, as the program's client does.
class RecordingClient : public Client,
                        public LifeSpanHandler,
                        public LoadHandler,
                        public RequestHandler,
                        public JSDialogHandler,
                        public ContextMenuHandler,
                        public DragHandler,
                        public DownloadHandler {
  public:
    struct LoadError {
        int code;
        std::string text;
        std::string url;
    };

    LifeSpanHandler* GetLifeSpanHandler() override { return this; }
    LoadHandler* GetLoadHandler() override { return this; }
    RequestHandler* GetRequestHandler() override { return this; }
    JSDialogHandler* GetJSDialogHandler() override { return this; }
    ContextMenuHandler* GetContextMenuHandler() override { return this; }
    DragHandler* GetDragHandler() override { return this; }
    DownloadHandler* GetDownloadHandler() override { return this; }

    void OnAfterCreated(BrowserRef browser) override;
    bool DoClose(BrowserRef browser) override;
    void OnBeforeClose(BrowserRef browser) override;
    void OnLoadEnd(BrowserRef browser, FrameRef frame, int httpStatusCode) override;
    void OnLoadError(BrowserRef browser, FrameRef frame, int errorCode,
                     const std::string& errorText, const std::string& failedUrl) override;
    bool OnBeforeUnloadDialog(BrowserRef browser, const std::string& messageText, bool isReload,
                              std::shared_ptr<JSDialogCallback> callback) override;
    void OnBeforeContextMenu(BrowserRef, FrameRef, const ContextMenuParams&,
                             MenuModel& model) override {
        if (emptyMenu) model.Clear();
    }
    bool OnDragEnter(BrowserRef, const DragData& data, DragOperationsMask) override {
        drags.push_back(data);
        return refuseDrags;
    }
    void OnRenderProcessTerminated(BrowserRef browser, TerminationStatus status) override;
    void OnBeforeDownload(BrowserRef browser, const DownloadItem& item,
                          const std::string& suggestedName,
                          std::shared_ptr<BeforeDownloadCallback> callback) override;
    void OnDownloadUpdated(BrowserRef browser, const DownloadItem& item,
                           std::shared_ptr<DownloadItemCallback> callback) override;
    bool OnProcessMessageReceived(BrowserRef browser, ProcessId source,
                                  ProcessMessageRef message) override;

    std::vector<BrowserRef> created;
    std::vector<std::string> events;  // "created", "doclose", "close", "loadend main", ...
    std::vector<LoadError> loadErrors;
    std::vector<ProcessMessageRef> messages;
    std::vector<DragData> drags;
    std::vector<std::string> suggestedNames;
    std::vector<DownloadItem> downloadUpdates;
    std::string downloadFolder;  // where downloads go; empty: not continued
    int unloadDialogs = 0;
    bool emptyMenu = true;
    bool refuseDrags = true;
    bool leaveOnUnload = false;
    bool showOnLoadEnd = true;
    std::function<bool(BrowserRef, ProcessMessageRef)> onMessage;
};

class RuntimeFixture : public ::testing::Test {
  protected:
    explicit RuntimeFixture(
        quillora::testing::XServer::Layout layout = quillora::testing::XServer::Layout::OneMonitor)
        : x_(layout) {}

    void SetUp() override;
    void TearDown() override;

    // The render-side application; set before SetUp to give pages bindings.
    virtual std::shared_ptr<App> renderApp() { return nullptr; }
    // Switches added to Chromium's command line (without "--").
    virtual std::vector<std::string> chromiumSwitches() const { return {}; }

    // Runs the message loop until `done` holds or `timeoutMs` passed; the
    // result of `done` at the end.
    bool runUntil(const std::function<bool()>& done, int timeoutMs = 20000);
    // Opens a browser with `client` at `url` with a window at x, y, w, h.
    void open(const std::string& url, int x = 0, int y = 0, int width = 640, int height = 480);
    std::string writePage(const std::string& name, const std::string& html);
    std::string fileUrl(const std::string& name) const {
        return "file://" + pages_.path() + "/" + name;
    }

    quillora::testing::XServer x_;
    quillora::testing::TempFolder pages_;
    quillora::testing::TempFolder cache_;
    std::shared_ptr<RecordingClient> client_ = std::make_shared<RecordingClient>();
    bool contextInitialized_ = false;
};

}  // namespace quillora::runtime::testing
