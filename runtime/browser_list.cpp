/*
 * Keeps the browser side's open browsers by identifier and turns the runtime's events into calls
 * on each browser's client handlers. Every method runs on the UI thread: an event names a browser
 * by number, find looks it up, and handlerOf asks that browser's client for the one handler the
 * event needs. An unknown number, or a client without that handler, makes most events do nothing,
 * but beforeUnload and beforeDownload still answer their caller. A browser's later events reach
 * its handlers only after created has put it in the map.
 */
#include "runtime/browser_list.h"

#include "runtime/client.h"
#include "runtime/js_dialog_handler.h"
#include "runtime/life_span_handler.h"
#include "runtime/load_handler.h"
#include "runtime/threads.h"

namespace quillora::runtime {
namespace {

Client* clientOf(const BrowserRef& browser) {
    // A null browser, as find returns for an unknown number, gives a null client.
    return browser ? browser->GetHost()->GetClient().get() : nullptr;
}

// The handler that `get` answers for the client of `browser`, asked once
// (a client may answer differently each time); null without either.
template <typename Handler>
Handler* handlerOf(const BrowserRef& browser, Handler* (Client::*get)()) {
    Client* client = clientOf(browser);
    return client != nullptr ? (client->*get)() : nullptr;
}

}  // namespace

void BrowserList::created(const BrowserRef& browser) {
    DCHECK_CURRENTLY_ON(TID_UI);
    // A browser with an identifier already in the map replaces the earlier entry before
    // OnAfterCreated runs.
    browsers_[browser->GetIdentifier()] = browser;
    if (auto* handler = handlerOf(browser, &Client::GetLifeSpanHandler)) {
        handler->OnAfterCreated(browser);
    }
}

void BrowserList::closed(int browserId) {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto found = browsers_.find(browserId);
    if (found == browsers_.end()) return;
    BrowserRef browser = found->second;
    // The entry is erased before the handler runs, so find no longer sees the browser from inside
    // DoClose or OnBeforeClose; the local reference keeps it alive through both calls.
    browsers_.erase(found);
    if (auto* handler = handlerOf(browser, &Client::GetLifeSpanHandler)) {
        handler->DoClose(browser);
        handler->OnBeforeClose(browser);
    }
}

void BrowserList::frameNavigated(int browserId, const FrameRef& frame) {
    DCHECK_CURRENTLY_ON(TID_UI);
    if (auto browser = find(browserId))
        browser->updateFrame(frame->GetIdentifier(), frame->GetURL(), frame->IsMain());
}

void BrowserList::beforeBrowse(int browserId, const FrameRef& frame) {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto browser = find(browserId);
    if (auto* handler = handlerOf(browser, &Client::GetRequestHandler)) {
        handler->OnBeforeBrowse(browser, frame, frame->GetURL(), false);
    }
}

void BrowserList::loadEnd(int browserId, const FrameRef& frame, int httpStatusCode) {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto browser = find(browserId);
    if (auto* handler = handlerOf(browser, &Client::GetLoadHandler)) {
        handler->OnLoadEnd(browser, frame, httpStatusCode);
    }
}

void BrowserList::loadError(int browserId, const FrameRef& frame, int errorCode,
                            const std::string& errorText, const std::string& failedUrl) {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto browser = find(browserId);
    if (auto* handler = handlerOf(browser, &Client::GetLoadHandler)) {
        handler->OnLoadError(browser, frame, errorCode, errorText, failedUrl);
    }
}

void BrowserList::renderTerminated(int browserId, TerminationStatus status) {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto browser = find(browserId);
    if (auto* handler = handlerOf(browser, &Client::GetRequestHandler)) {
        handler->OnRenderProcessTerminated(browser, status);
    }
}

void BrowserList::beforeUnload(int browserId, const std::string& message, bool isReload,
                               std::function<void(bool)> answer) {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto browser = find(browserId);
    // Continue's text argument is dropped; only its flag reaches `answer`.
    auto callback = std::make_shared<JSDialogCallback>(
        [answer](bool success, const std::string&) { answer(success); });
    auto* handler = handlerOf(browser, &Client::GetJSDialogHandler);
    // A handler returning true keeps the callback and calls Continue later; with no handler, or on
    // false, the line below answers true at once.
    if (handler != nullptr && handler->OnBeforeUnloadDialog(browser, message, isReload, callback)) {
        return;
    }
    callback->Continue(true, {});  // nobody asks: the page is left
}

bool BrowserList::contextMenu(int browserId, const FrameRef& frame,
                              const ContextMenuParams& params) {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto browser = find(browserId);
    MenuModel model;
    if (auto* handler = handlerOf(browser, &Client::GetContextMenuHandler)) {
        handler->OnBeforeContextMenu(browser, frame, params, model);
    }
    // The handler edits the model in place, and the menu is allowed only when the model holds at
    // least one item afterwards, so a handler that removes every item suppresses it.
    return model.GetCount() > 0;
}

bool BrowserList::dragEnter(int browserId, const DragData& data) {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto browser = find(browserId);
    auto* handler = handlerOf(browser, &Client::GetDragHandler);
    if (handler == nullptr) return false;
    // Copy and move are offered together; with no drag handler the drag is not refused.
    return handler->OnDragEnter(
        browser, data, static_cast<DragOperationsMask>(DRAG_OPERATION_COPY | DRAG_OPERATION_MOVE));
}

void BrowserList::processMessage(int browserId, const ProcessMessageRef& message) {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto browser = find(browserId);
    // The source is always reported as PID_RENDERER.
    if (auto client = clientOf(browser))
        client->OnProcessMessageReceived(browser, PID_RENDERER, message);
}

void BrowserList::beforeDownload(int browserId, const DownloadItem& item,
                                 std::function<void(std::string)> answer) {
    DCHECK_CURRENTLY_ON(TID_UI);
    // Answers "" when dropped unanswered (no handler, or one that never
    // calls back), as the framework cancels such a download: the driver
    // then knows that no path will come.
    struct PendingAnswer {
        std::function<void(std::string)> answer;
        bool given = false;
        ~PendingAnswer() {
            if (!given && answer) answer("");
        }
    };
    // `pending` is shared by this call and the callback, and its destructor sends "" when the last
    // owner drops it unanswered. Example: with no download handler the callback dies at the end of
    // this method, so `answer("")` runs before it returns; a handler that stores the callback
    // delays that until it releases it.
    auto pending = std::make_shared<PendingAnswer>();
    pending->answer = std::move(answer);
    auto browser = find(browserId);
    auto callback =
        std::make_shared<BeforeDownloadCallback>([pending](const std::string& path, bool) {
            pending->given = true;
            pending->answer(path);
        });
    if (auto* handler = handlerOf(browser, &Client::GetDownloadHandler)) {
        handler->OnBeforeDownload(browser, item, item.suggestedFileName, callback);
    }
}

void BrowserList::downloadUpdated(int browserId, const DownloadItem& item,
                                  std::function<void()> cancel) {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto browser = find(browserId);
    if (auto* handler = handlerOf(browser, &Client::GetDownloadHandler)) {
        // With no handler, `cancel` is dropped unused.
        handler->OnDownloadUpdated(browser, item,
                                   std::make_shared<DownloadItemCallback>(std::move(cancel)));
    }
}

BrowserRef BrowserList::find(int browserId) const {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto found = browsers_.find(browserId);
    return found == browsers_.end() ? nullptr : found->second;
}

std::vector<BrowserRef> BrowserList::all() const {
    DCHECK_CURRENTLY_ON(TID_UI);
    std::vector<BrowserRef> result;
    // The result is ordered by ascending identifier, as the map is.
    for (const auto& [id, browser] : browsers_) result.push_back(browser);
    return result;
}

}  // namespace quillora::runtime
