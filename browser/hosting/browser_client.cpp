/*
 * Implements the one client of all windows. Browsers are tracked in browsers_ from OnAfterCreated
 * to OnBeforeClose, and named tokens in keepAliveTokens_; the message loop is quit when the second
 * of the two becomes empty. The message router and its page query handler are made with the first
 * browser and dropped with the last, and callbacks forward to the router only while it exists.
 * Every outward action goes through effects_, and the process-wide instance is built during static
 * initialisation in a holder that is never destroyed.
 */
#include "browser/hosting/browser_client.h"

#include <algorithm>

#include "browser/core/crash_reporting.h"
#include "browser/hosting/external_address.h"
#include "browser/hosting/url_builder.h"
#include "browser/hosting/window_setup.h"
#include "browser/local/notification_history.h"
#include "browser/queries/update_checks.h"
#include "common/app_log.h"
#include "platform/file_system.h"
#include "platform/known_folders.h"
#include "runtime/runtime.h"
#include "runtime/threads.h"

namespace quillora {
namespace {

// The address without its query and fragment.
std::string_view documentOf(std::string_view url) { return url.substr(0, url.find_first_of("?#")); }

// The page names the download; only its last path part is used, so no name
// can climb out of the folder.
std::string safeFileName(const std::string& suggested) {
    // find_last_of returns npos when there is no separator, and npos + 1 wraps to 0, so the whole
    // name is kept. For example, "a/b\\c.txt" gives "c.txt", while "dir/" gives "" and becomes
    // "download".
    std::string name = suggested.substr(suggested.find_last_of("/\\") + 1);
    return name.empty() || name == "." || name == ".." ? std::string("download") : name;
}

}  // namespace

BrowserClient::Effects BrowserClient::programEffects(const LaunchOptions& options) {
    Effects effects;
    effects.quitMessageLoop = runtime::QuitMessageLoop;
    effects.closeBrowser = [](const runtime::BrowserRef& browser, bool force) {
        browser->GetHost()->CloseBrowser(force);
    };
    effects.showWindow = [](const runtime::BrowserRef& browser) {
        browser->GetHost()->ShowWindow();
    };
    effects.loadUrl = [](const runtime::FrameRef& frame, const std::string& url) {
        frame->LoadURL(url);
    };
    // The run mode is copied into the lambdas, so they do not read the options again.
    const RunMode mode = options.runMode;
    effects.setUpWindow = [mode](const runtime::BrowserRef& browser) {
        setUpWindow(browser, mode);
    };
    // The replay's result is dropped.
    effects.replayNotifications = [] { (void)NotificationHistory::instance().replay(); };
    effects.openUrl = [](const std::string& url) { openExternalAddress(url); };
    effects.cancelUpdates = [mode] { cancelUpdateChecks(mode); };
    effects.cleanUpUpdates = [mode] { cleanUpUpdateChecker(mode); };
    effects.reportRendererCrash = reportRendererCrash;
    return effects;
}

BrowserClient::BrowserClient(const LaunchOptions& options, Effects effects)
    : options_(options), effects_(std::move(effects)) {}

BrowserClient::~BrowserClient() {
    // The update checker is cleaned up first; the router is dropped last, after the lists, and
    // that removes the query handler from it before both are released.
    effects_.cleanUpUpdates();
    browsers_.clear();
    keepAliveTokens_.clear();
    dropRouter();
}

void BrowserClient::closeAllBrowsers(bool force) {
    // Called off the UI thread, the call is reposted there. The task holds a shared reference, so
    // the client lives until the task runs; shared_from_this needs the client to be owned by a
    // shared_ptr.
    if (!runtime::CurrentlyOn(runtime::TID_UI)) {
        runtime::PostTask(runtime::TID_UI,
                          [self = shared_from_this(), force] { self->closeAllBrowsers(force); });
        return;
    }
    // A close may call back into the list: walk a copy.
    const auto browsers = browsers_;
    for (const auto& browser : browsers) effects_.closeBrowser(browser, force);
}

void BrowserClient::addKeepAlive(const std::string& name) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // Duplicates are kept as separate entries, so a name added twice must be released twice.
    keepAliveTokens_.push_back(name);
}

void BrowserClient::releaseKeepAlive(const std::string& name) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // Only the first matching token is removed. An unknown name removes nothing but still reaches
    // the quit check below.
    if (const auto token = std::find(keepAliveTokens_.begin(), keepAliveTokens_.end(), name);
        token != keepAliveTokens_.end()) {
        keepAliveTokens_.erase(token);
    }
    // This quits only if no browser is open either; OnBeforeClose makes the same check from the
    // other side.
    if (browsers_.empty() && keepAliveTokens_.empty()) effects_.quitMessageLoop();
}

bool BrowserClient::OnProcessMessageReceived(runtime::BrowserRef browser,
                                             runtime::ProcessId sourceProcess,
                                             runtime::ProcessMessageRef message) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    appLog(LogLevel::Trace, "OnProcessMessageReceived");
    // Two messages are answered here directly. Any other goes to the router, and false is returned
    // when there is no router or the router does not claim the message.
    if (message->GetName() == "closeConfigurator") {
        effects_.closeBrowser(browser, false);
        return true;
    }
    if (message->GetName() == "openUrl") {
        // The first argument is the address; openUrl refuses anything but web and mail addresses.
        effects_.openUrl(message->GetArgumentList().GetString(0));
        return true;
    }
    return messageRouter_ &&
           messageRouter_->OnProcessMessageReceived(browser, sourceProcess, message);
}

void BrowserClient::OnAfterCreated(runtime::BrowserRef browser) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    appLog(LogLevel::Trace, "OnAfterCreated");
    browsers_.push_back(browser);
    // The router is made with the first browser, and made again for a browser created after the
    // last close dropped it.
    if (!messageRouter_) {
        messageRouter_ = runtime::MessageRouterBrowserSide::Create(runtime::MessageRouterConfig{});
        queryHandler_ = std::make_unique<PageQueryHandler>(options_);
        messageRouter_->AddHandler(queryHandler_.get(), false);
    }
    // The window is set up only after the browser is already in the list.
    effects_.setUpWindow(browser);
}

bool BrowserClient::DoClose(runtime::BrowserRef) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    appLog(LogLevel::Trace, "DoClose");
    // False lets the runtime go on with its normal close.
    return false;
}

void BrowserClient::OnBeforeClose(runtime::BrowserRef browser) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    appLog(LogLevel::Trace, "OnBeforeClose");
    // The replay runs on every close, not only the last one.
    effects_.replayNotifications();
    if (const auto found =
            std::find_if(browsers_.begin(), browsers_.end(),
                         [&](const runtime::BrowserRef& open) { return open->IsSame(browser); });
        found != browsers_.end()) {
        browsers_.erase(found);
    }
    // Queries of the closed page can no longer be answered.
    if (messageRouter_) messageRouter_->OnBeforeClose(browser);
    // The steps below run only when the last browser has closed.
    if (!browsers_.empty()) return;
    dropRouter();
    // Nothing the checker would still show could be related to a window.
    effects_.cancelUpdates();
    // While tokens remain, the loop keeps running until releaseKeepAlive empties them.
    if (keepAliveTokens_.empty()) effects_.quitMessageLoop();
}

void BrowserClient::dropRouter() {
    if (messageRouter_ && queryHandler_) messageRouter_->RemoveHandler(queryHandler_.get());
    messageRouter_.reset();
    queryHandler_.reset();
}

bool BrowserClient::OnBeforeBrowse(runtime::BrowserRef browser, runtime::FrameRef frame,
                                   const std::string&, bool) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    if (messageRouter_) messageRouter_->OnBeforeBrowse(browser, frame);
    // False lets every navigation proceed; the router is only told of it.
    return false;
}

bool BrowserClient::OnQuotaRequest(runtime::BrowserRef, const std::string&, std::int64_t,
                                   std::shared_ptr<runtime::RequestCallback> callback) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // Every quota request is granted.
    callback->Continue(true);
    return true;
}

void BrowserClient::OnRenderProcessTerminated(runtime::BrowserRef browser,
                                              runtime::TerminationStatus status) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    if (messageRouter_) messageRouter_->OnRenderProcessTerminated(browser);
    // A renderer is part of the run: its crash is reported as the run's.
    if (status == runtime::TS_PROCESS_CRASHED) effects_.reportRendererCrash();
}

void BrowserClient::OnLoadEnd(runtime::BrowserRef browser, runtime::FrameRef, int) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // This runs on every load end, including loads of the error page, so showWindow can be called
    // more than once per browser.
    effects_.showWindow(browser);
}

void BrowserClient::OnLoadError(runtime::BrowserRef, runtime::FrameRef frame, int errorCode,
                                const std::string& errorText, const std::string& failedUrl) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    appLog(LogLevel::Trace, "OnLoadError");
    // An aborted load gets no error page.
    if (errorCode == runtime::ERR_ABORTED) return;
    const std::string errorUrl = buildErrorUrl(errorCode, errorText);
    if (errorUrl.empty()) return;  // no data folder: nothing better to show
    // The error page itself failed (it is missing, say): loading it again
    // would fail again, for ever.
    if (documentOf(failedUrl) == documentOf(errorUrl)) {
        appLog(LogLevel::Warning, "The error page could not be loaded: {} ({})", errorText,
               errorCode);
        return;
    }
    effects_.loadUrl(frame, errorUrl);
}

bool BrowserClient::OnBeforeUnloadDialog(runtime::BrowserRef, const std::string&, bool,
                                         std::shared_ptr<runtime::JSDialogCallback> callback) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // The prompt is answered at once with false and empty text; returning true marks the dialog as
    // handled, so none is shown.
    callback->Continue(false, {});
    return true;
}

void BrowserClient::OnBeforeDownload(runtime::BrowserRef, const runtime::DownloadItem&,
                                     const std::string& suggestedName,
                                     std::shared_ptr<runtime::BeforeDownloadCallback> callback) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    appLog(LogLevel::Trace, "Start downloading {}", suggestedName);
    // For example, "/home/u/Downloads/" + "report.pdf". When downloadFolder returns empty, only
    // the bare name is passed.
    callback->Continue(downloadFolder() + safeFileName(suggestedName), true);
}

void BrowserClient::OnDownloadUpdated(runtime::BrowserRef, const runtime::DownloadItem& item,
                                      std::shared_ptr<runtime::DownloadItemCallback>) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // Each update of an interrupted download logs the error and returns before any progress is
    // logged.
    if (item.IsInterrupted()) {
        appLog(LogLevel::Error,
               "Download of {} failed: it could not be saved; its bytes are kept in {}",
               item.suggestedFileName, item.fullPath);
        return;
    }
    appLog(LogLevel::Trace, "OnDownloadUpdated {}", item.GetPercentComplete());
    // Progress is logged on every update; the completion lines only once the item reports it is
    // complete.
    if (!item.IsComplete()) return;
    appLog(LogLevel::Trace, "OnDownloadUpdated Completed!");
    appLog(LogLevel::Trace, "Download saved as {}", item.fullPath);
}

void BrowserClient::OnBeforeContextMenu(runtime::BrowserRef, runtime::FrameRef,
                                        const runtime::ContextMenuParams&,
                                        runtime::MenuModel& model) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // Clearing the model leaves a menu with no items.
    model.Clear();
}

bool BrowserClient::OnDragEnter(runtime::BrowserRef, const runtime::DragData&,
                                runtime::DragOperationsMask) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // Returning true refuses every drag.
    return true;
}

std::string downloadFolder() {
    std::string folder;
    // Downloads is used only when the lookup succeeds and the folder is a directory. The desktop
    // fallback checks only the lookup, and both failing gives an empty string.
    if (platform::userFolder(platform::UserFolder::Downloads, folder) == platform::kErrorSuccess &&
        platform::isDirectory(folder)) {
        return folder + "/";
    }
    if (platform::userFolder(platform::UserFolder::Desktop, folder) == platform::kErrorSuccess) {
        return folder + "/";
    }
    return {};
}

namespace {

// Never destroyed by the exit handlers: the run releases it explicitly while
// the update checker it cleans up still exists.
std::shared_ptr<BrowserClient>& clientHolder() {
    // The holder is allocated with new and never deleted, so no exit-time destructor touches it;
    // releaseBrowserClient resets only the pointer inside. The function-local static builds it on
    // the first call, whoever makes it.
    static auto* client = new std::shared_ptr<BrowserClient>(std::make_shared<BrowserClient>(
        launchOptions(), BrowserClient::programEffects(launchOptions())));
    return *client;
}

// Made before main runs, as the other process-wide records are.
[[maybe_unused]] const bool gClientMadeBeforeMain = clientHolder() != nullptr;

}  // namespace

std::shared_ptr<BrowserClient> browserClient() { return clientHolder(); }

// After the reset, browserClient returns null. The client itself lives on while other shared
// references remain.
void releaseBrowserClient() { clientHolder().reset(); }

}  // namespace quillora
