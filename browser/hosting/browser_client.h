// The one client of every browser window of the program: it keeps the list
// of open browsers and the keep-alive tokens and ends the message loop when
// whichever of the two empties last; shows a window once its page loaded;
// replaces a failed load by the local error page; routes page queries to the
// message router; answers the pages' two process messages; proposes the
// Downloads folder; and switches off the context menu, drag-and-drop and
// unload prompts.
//
// The process-wide instance (browserClient()) is made before main and
// released at the end of the run (releaseBrowserClient), which cleans up the
// update checker. Every method runs on the UI thread; closeAllBrowsers alone
// may be called elsewhere and posts itself there. What the client does to
// the world goes through its Effects, the runtime's unless a test gives its
// own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/core/launch_options.h"
#include "browser/queries/page_query_handler.h"
#include "browser/queries/update_hold.h"
#include "runtime/client.h"
#include "runtime/context_menu_handler.h"
#include "runtime/download_handler.h"
#include "runtime/js_dialog_handler.h"
#include "runtime/life_span_handler.h"
#include "runtime/load_handler.h"
#include "runtime/message_router.h"
#include "runtime/request_handler.h"

namespace quillora {

class BrowserClient : public runtime::Client,
                      public runtime::LifeSpanHandler,
                      public runtime::RequestHandler,
                      public runtime::LoadHandler,
                      public runtime::JSDialogHandler,
                      public runtime::DownloadHandler,
                      public runtime::ContextMenuHandler,
                      public runtime::DragHandler,
                      public KeepAliveClient,
                      public std::enable_shared_from_this<BrowserClient> {
  public:
    struct Effects {
        std::function<void()> quitMessageLoop;
        std::function<void(const runtime::BrowserRef&, bool force)> closeBrowser;
        std::function<void(const runtime::BrowserRef&)> showWindow;
        std::function<void(const runtime::FrameRef&, const std::string& url)> loadUrl;
        // The window set-up of a new browser (hooks or update checker).
        std::function<void(const runtime::BrowserRef&)> setUpWindow;
        std::function<void()> replayNotifications;
        std::function<void(const std::string& url)> openUrl;
        std::function<void()> cancelUpdates;  // the last window closed
        std::function<void()> cleanUpUpdates;
        std::function<void()> reportRendererCrash;
    };
    // The runtime's, the window set-up of the run mode, the process-wide
    // notification history, the desktop, the update checker and the crash
    // reporter.
    static Effects programEffects(const LaunchOptions& options);

    BrowserClient(const LaunchOptions& options, Effects effects);
    ~BrowserClient() override;

    // KeepAliveClient methods:
    void closeAllBrowsers(bool force) override;
    void addKeepAlive(const std::string& name) override;
    void releaseKeepAlive(const std::string& name) override;

    // Client methods:
    runtime::ContextMenuHandler* GetContextMenuHandler() override { return this; }
    runtime::DownloadHandler* GetDownloadHandler() override { return this; }
    runtime::DragHandler* GetDragHandler() override { return this; }
    runtime::JSDialogHandler* GetJSDialogHandler() override { return this; }
    runtime::LifeSpanHandler* GetLifeSpanHandler() override { return this; }
    runtime::LoadHandler* GetLoadHandler() override { return this; }
    runtime::RequestHandler* GetRequestHandler() override { return this; }
    bool OnProcessMessageReceived(runtime::BrowserRef browser, runtime::ProcessId sourceProcess,
                                  runtime::ProcessMessageRef message) override;

    // LifeSpanHandler methods:
    void OnAfterCreated(runtime::BrowserRef browser) override;
    bool DoClose(runtime::BrowserRef browser) override;
    void OnBeforeClose(runtime::BrowserRef browser) override;

    // RequestHandler methods:
    bool OnBeforeBrowse(runtime::BrowserRef browser, runtime::FrameRef frame,
                        const std::string& url, bool isRedirect) override;
    bool OnQuotaRequest(runtime::BrowserRef browser, const std::string& originUrl,
                        std::int64_t newSize,
                        std::shared_ptr<runtime::RequestCallback> callback) override;
    void OnRenderProcessTerminated(runtime::BrowserRef browser,
                                   runtime::TerminationStatus status) override;

    // LoadHandler methods:
    void OnLoadEnd(runtime::BrowserRef browser, runtime::FrameRef frame,
                   int httpStatusCode) override;
    void OnLoadError(runtime::BrowserRef browser, runtime::FrameRef frame, int errorCode,
                     const std::string& errorText, const std::string& failedUrl) override;

    // JSDialogHandler methods:
    bool OnBeforeUnloadDialog(runtime::BrowserRef browser, const std::string& messageText,
                              bool isReload,
                              std::shared_ptr<runtime::JSDialogCallback> callback) override;

    // DownloadHandler methods:
    void OnBeforeDownload(runtime::BrowserRef browser, const runtime::DownloadItem& item,
                          const std::string& suggestedName,
                          std::shared_ptr<runtime::BeforeDownloadCallback> callback) override;
    void OnDownloadUpdated(runtime::BrowserRef browser, const runtime::DownloadItem& item,
                           std::shared_ptr<runtime::DownloadItemCallback> callback) override;

    // ContextMenuHandler methods:
    void OnBeforeContextMenu(runtime::BrowserRef browser, runtime::FrameRef frame,
                             const runtime::ContextMenuParams& params,
                             runtime::MenuModel& model) override;

    // DragHandler methods:
    bool OnDragEnter(runtime::BrowserRef browser, const runtime::DragData& dragData,
                     runtime::DragOperationsMask mask) override;

    // The launch options of the run the client serves.
    const LaunchOptions& options() const { return options_; }
    std::size_t browserCount() const { return browsers_.size(); }
    bool hasRouter() const { return messageRouter_ != nullptr; }

  private:
    void dropRouter();

    const LaunchOptions options_;
    const Effects effects_;
    std::shared_ptr<runtime::MessageRouterBrowserSide> messageRouter_;
    std::unique_ptr<PageQueryHandler> queryHandler_;
    std::vector<runtime::BrowserRef> browsers_;
    std::vector<std::string> keepAliveTokens_;
};

// The folder a download is proposed in, with a trailing "/": the user's
// Downloads folder when it exists, else the desktop folder.
std::string downloadFolder();

// The process-wide client, made before main with the program's effects.
std::shared_ptr<BrowserClient> browserClient();
// Drops the process-wide reference at the end of the run; the client goes
// (and cleans up the update checker) once the runtime let go of it too.
void releaseBrowserClient();

}  // namespace quillora
