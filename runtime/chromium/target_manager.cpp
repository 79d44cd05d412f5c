/*
 * Runs Chromium over its DevTools pipe on the IO thread and turns its targets into browsers.
 * Events enter at onEvent and are dispatched by method: attach and detach build or drop entries in
 * pages_ (by browser id) and sessionPage_ (page and iframe sessions to browser id), while frame
 * events keep frameSession_, frameUrl_ and frameStatus_ current for building FrameRefs.
 * createBrowser queues a Creation and has the launcher page open a pop-up. The pop-up's target
 * later takes the front Creation in setUpPage, which parks its window off-screen, registers it and
 * only then resumes it. Results reach clients as tasks posted through postToBrowsers, and the
 * X-window helpers retry on the UI thread.
 */
#include "runtime/chromium/target_manager.h"

#include "common/app_log.h"
#include "runtime/chromium/bridge_script.h"
#include "runtime/helper_window.h"
#include "runtime/net_error.h"
#include "runtime/runtime_state.h"
#include "runtime/window_look.h"

namespace quillora::runtime {
namespace {

using nlohmann::json;

// A page target whose URL starts with this prefix is taken as the launcher, and only the first one
// is, since onAttached checks that launcherTarget_ is still empty.
constexpr const char* kLauncherPrefix = "data:text/html,<title>quillora-launcher";

// A page's window is looked for this often, for this long, from the page's
// attachment on; Chromium makes it at once, but the X server hears of it a
// little later.
constexpr int kTakingAttempts = 250;
// Both retry loops below use this interval: 250 tries × 20 ms gives about 5 s each.
constexpr int kLookIntervalMs = 20;
// Chromium answers Browser.setWindowBounds before the X server has moved
// the window, and a window manager takes its time: the look is checked
// this often, for this long (5 s), and asked for again now and then.
constexpr int kLookAttempts = 250;
// The look is asked for on attempts 0, 10, 20 and so on, which is 25 times over 250 attempts. The
// attempts between only check it.
constexpr int kAskEvery = 10;

// Takes the X window of the browser `id` as soon as the X server has it.
// UI thread.
void takePageWindow(int id, int attemptsLeft) {
    DCHECK_CURRENTLY_ON(TID_UI);
    RuntimeState* state = runtimeState();
    // Ends the retry chain once the state or display is gone, or the browser was closed meanwhile.
    // A chain for a closed browser therefore stops at its next tick.
    if (state == nullptr || UiDisplay() == nullptr || state->pageWindows.closed(id)) return;
    if (state->pageWindows.take(id, state->chromium.pid())) {
        appLog(LogLevel::Debug, "Browser {} shows in X window {:#x}", id,
               state->pageWindows.windowOf(id));
        return;
    }
    // attemptsLeft starts at kTakingAttempts and drops by one each round. Reaching 1 means the
    // last try failed, so there are at most 250 tries.
    if (attemptsLeft <= 1) {
        appLog(LogLevel::Warning, "No X window of Chromium's turned up for browser {}", id);
        return;
    }
    // Re-posted rather than looped, so the UI thread stays free between tries.
    PostDelayedTask(
        TID_UI, [id, attemptsLeft] { takePageWindow(id, attemptsLeft - 1); }, kLookIntervalMs);
}

// Without a window manager Chromium neither makes a window full screen nor
// lets it cover its monitor exactly, and with one it asks for neither: the
// window gets its look from the X side, until it covers its monitor.
// UI thread.
void applyLook(int id, const WindowInfo& info, int attempt) {
    DCHECK_CURRENTLY_ON(TID_UI);
    RuntimeState* state = runtimeState();
    if (state == nullptr || UiDisplay() == nullptr || state->pageWindows.closed(id)) return;
    // The rect is left, top, right, bottom. For example x=100, y=0, width=1920, height=1080 gives
    // {100, 0, 2020, 1080}.
    const ScreenRect rect{info.x, info.y, info.x + info.width, info.y + info.height};
    // 0 means takePageWindow has not found the X window yet. No look is applied that round and the
    // next attempt follows, so the look waits for the window to be taken.
    const unsigned long window = state->pageWindows.windowOf(id);
    const bool ask = attempt % kAskEvery == 0;
    if (window != 0 && ApplyWindowLook(window, rect, {info.fullscreen, info.borderless}, ask)) {
        return;
    }
    // Attempts count from 0, so attempt 249 is the last. The log reports 250 × 20 = 5000 ms.
    if (attempt + 1 >= kLookAttempts) {
        appLog(LogLevel::Warning,
               "The window of browser {} does not cover {}x{}+{}+{} after {} ms; it keeps "
               "the place {} gave it",
               id, info.width, info.height, info.x, info.y, kLookAttempts * kLookIntervalMs,
               WindowManagerRuns() ? "the window manager" : "Chromium");
        return;
    }
    PostDelayedTask(
        TID_UI, [id, info, attempt] { applyLook(id, info, attempt + 1); }, kLookIntervalMs);
}

}  // namespace

// Members are built in declaration order, so connection_ exists before the parts that send through
// it. downloads_ copies downloadFolder before downloadFolder_ moves it away.
TargetManager::TargetManager(EventLoop& io, int socketFd, std::string downloadFolder,
                             const SchemeHandlerRegistry& schemes)
    : connection_(io, socketFd, socketFd),
      interceptor_(connection_, schemes),
      bridge_(connection_, *this),
      dialogs_(connection_),
      downloads_(downloadFolder, clientDownloads()),
      downloadFolder_(std::move(downloadFolder)) {
    DCHECK_CURRENTLY_ON(TID_IO);
}

TargetManager::~TargetManager() { DCHECK_CURRENTLY_ON(TID_IO); }

void TargetManager::start(std::function<void()> onReady, std::function<void()> onGone) {
    DCHECK_CURRENTLY_ON(TID_IO);
    onReady_ = std::move(onReady);
    connection_.start([this](const std::string& method, const json& params,
                             const std::string& sessionId) { onEvent(method, params, sessionId); },
                      [this, onGone = std::move(onGone)] {
                          // closeChromium sets closing_, so an end it asked for reports nothing.
                          if (closing_) return;  // asked for by closeChromium
                          appLog(LogLevel::Warning,
                                 "Chromium closed its DevTools pipe; the run ends");
                          // Each page is marked closed, its intercepted requests are abandoned and
                          // the UI hears of its closing. Only after every page is handled does
                          // onGone run.
                          for (auto& [id, page] : pages_) {
                              page.closed = true;
                              interceptor_.onBrowserGone(id);
                              postToBrowsers([id = id](BrowserList& list) { list.closed(id); });
                          }
                          pages_.clear();
                          onGone();
                      });
    // All further setup waits for this first answer. On an error nothing else is sent and onReady
    // never runs. Auto-attach is sent last, after the interception patterns and the download
    // behavior.
    connection_.send(
        "Browser.getVersion", json::object(), {},
        [this](const json& result, const ProtocolError* error) {
            if (error != nullptr) return;
            appLog(LogLevel::Debug, "Chromium answers: {}", stringMember(result, "product"));
            updateInterception();
            // With allowAndName Chromium saves downloads into downloadPath under a generated name
            // and reports their progress as Browser.download events.
            connection_.send("Browser.setDownloadBehavior", {{"behavior", "allowAndName"},
                                                             {"downloadPath", downloadFolder_},
                                                             {"eventsEnabled", true}});
            // waitForDebuggerOnStart keeps each new target paused until
            // Runtime.runIfWaitingForDebugger is sent for its session, which onAttached and
            // setUpPage do.
            connection_.send(
                "Target.setAutoAttach",
                {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
        });
}

// Sends the whole pattern list on each call. The bridge origin is always appended, so bridge
// requests are still paused when no host is registered.
void TargetManager::updateInterception() {
    DCHECK_CURRENTLY_ON(TID_IO);
    json patterns = interceptor_.patterns();
    patterns.push_back({{"urlPattern", std::string(kBridgeOrigin) + "/*"}});
    connection_.send("Fetch.enable", {{"patterns", std::move(patterns)}});
}

// Bridge requests are told apart by a URL prefix test and bypass the interceptor. Everything else
// gets an Origin that is left empty, with a null browser, when no page owns the frame.
void TargetManager::onPaused(const json& params) {
    const std::string url = stringMember(objectMember(params, "request"), "url");
    if (url.rfind(kBridgeOrigin, 0) == 0) return bridge_.onRequest(params);
    const std::string frameId = stringMember(params, "frameId");
    RequestInterceptor::Origin origin;
    PageTarget* page = pageForFrame(frameId);
    // A frame that never reported a navigation may be a page's main frame, whose id equals the
    // page's target id.
    for (auto it = pages_.begin(); page == nullptr && it != pages_.end(); ++it) {
        if (it->second.targetId == frameId) page = &it->second;
    }
    if (page != nullptr) {
        origin.browser = page->browser;
        origin.frame = frameOf(*page, frameId, frameUrl_[frameId]);
        auto session = frameSession_.find(frameId);
        // An out-of-process iframe uses its own session; otherwise the page's session is used.
        origin.sessionId = session != frameSession_.end() ? session->second : page->sessionId;
    }
    interceptor_.onPaused(params, std::move(origin));
}

void TargetManager::onEvent(const std::string& method, const json& params,
                            const std::string& sessionId) {
    DCHECK_CURRENTLY_ON(TID_IO);
    if (method == "Target.attachedToTarget") return onAttached(params, sessionId);
    if (method == "Target.detachedFromTarget") return onDetached(params, sessionId);
    if (method == "Fetch.requestPaused") return onPaused(params);
    if (method.rfind("Browser.download", 0) == 0) return onDownloadEvent(method, params);
    // No return here: Runtime events also fall through to the page handler below.
    if (method.rfind("Runtime.", 0) == 0) bridge_.onRuntimeEvent(method, params, sessionId);
    // Browser-session events carry an empty session id and match no page.
    if (auto page = pageForSession(sessionId)) onPageEvent(*page, method, params, sessionId);
}

void TargetManager::onAttached(const json& params, const std::string& parentSession) {
    const std::string sessionId = stringMember(params, "sessionId");
    const json& info = objectMember(params, "targetInfo");
    const std::string type = stringMember(info, "type");
    const std::string targetId = stringMember(info, "targetId");
    const std::string opener = stringMember(info, "openerId");
    // Every target attached while paused by waitForDebuggerOnStart must be resumed. setUpPage
    // resumes its own later, after the page is registered.
    auto resume = [this, sessionId] {
        connection_.send("Runtime.runIfWaitingForDebugger", json::object(), sessionId);
    };

    if (type == "page" && launcherTarget_.empty() &&
        stringMember(info, "url").rfind(kLauncherPrefix, 0) == 0) {
        launcherTarget_ = targetId;
        launcherSession_ = sessionId;
        resume();
        // ready_ makes onReady run at most once.
        if (!ready_) {
            ready_ = true;
            if (onReady_) onReady_();
        }
        return;
    }
    // Pop-ups the launcher opened are matched to pending creations in FIFO order: the front
    // Creation goes to the first such target that attaches. With no creation pending, the target
    // falls through.
    if (type == "page" && !opener.empty() && opener == launcherTarget_ && !creations_.empty()) {
        Creation creation = std::move(creations_.front());
        creations_.pop_front();
        return setUpPage(sessionId, targetId, std::move(creation), false);
    }
    // A page opened by one of our open pages becomes a pop-up browser with its opener's client,
    // default info and no URL. Its size and place come from Chromium. An opener that is not ours
    // only gets resumed.
    if (type == "page" && !opener.empty()) {
        for (auto& [id, page] : pages_) {
            if (page.targetId != opener || page.closed) continue;
            Creation creation{{}, page.browser->GetHost()->GetClient(), {}};
            return setUpPage(sessionId, targetId, std::move(creation), true);
        }
    }
    // Out-of-process iframe sessions are mapped to their parent page's browser, so their events
    // route through pageForSession. An iframe whose parent session is unknown is only resumed.
    if (type == "iframe") {
        if (auto page = pageForSession(parentSession)) {
            sessionPage_[sessionId] = page->browser->GetIdentifier();
            prepareSession(sessionId, page->targetId);
        }
    }
    resume();
}

void TargetManager::setUpPage(const std::string& sessionId, const std::string& targetId,
                              Creation creation, bool isPopup) {
    connection_.send(
        "Browser.getWindowForTarget", {{"targetId", targetId}}, {},
        [this, sessionId, targetId, creation = std::move(creation), isPopup](
            const json& result, const ProtocolError* error) mutable {
            // On an error the page is never registered and its target is never resumed.
            if (error != nullptr) return;
            const json& bounds = objectMember(result, "bounds");
            WindowInfo info = creation.info;
            // Only pop-ups take Chromium's bounds, falling back to 800×600 when a size is missing.
            // Created browsers keep the requested info.
            if (isPopup) {
                info.x = intMember(bounds, "left");
                info.y = intMember(bounds, "top");
                info.width = intMember(bounds, "width", 800);
                info.height = intMember(bounds, "height", 600);
            }
            const WindowHandle window = integerMember(result, "windowId");
            // The window is parked off-screen at its final size until showWindow places it.
            connection_.send("Browser.setWindowBounds", {{"windowId", window},
                                                         {"bounds",
                                                          {{"left", kOffScreen},
                                                           {"top", kOffScreen},
                                                           {"width", info.width},
                                                           {"height", info.height},
                                                           {"windowState", "normal"}}}});
            // Browser ids start at 1, only grow and are never reused.
            const int id = nextBrowserId_++;
            PageTarget page;
            page.browser = Browser::Make(id, isPopup, creation.client, window, info, targetId);
            page.targetId = targetId;
            page.sessionId = sessionId;
            page.window = window;
            page.info = info;
            pages_[id] = page;
            sessionPage_[sessionId] = id;
            // The UI thread first expects the id, then starts looking for its X window, up to 250
            // tries.
            PostTask(TID_UI, [id] {
                if (RuntimeState* state = runtimeState()) state->pageWindows.expect(id);
                takePageWindow(id, kTakingAttempts);
            });
            prepareSession(sessionId, targetId);
            const std::string url = creation.url;
            // The page is resumed only after it is registered and its session prepared, so none of
            // its early events are lost.
            connection_.send(
                "Runtime.runIfWaitingForDebugger", json::object(), sessionId,
                [this, id, url, sessionId](const json&, const ProtocolError*) {
                    // The page may have detached before the resume was answered. The reply runs
                    // whether or not it reports an error.
                    auto found = pages_.find(id);
                    if (found == pages_.end()) return;
                    BrowserRef browser = found->second.browser;
                    postToBrowsers([browser](BrowserList& list) { list.created(browser); });
                    // An empty URL, as for pop-ups, leaves the page where it is.
                    if (!url.empty()) connection_.send("Page.navigate", {{"url", url}}, sessionId);
                });
        });
}

// Page events drive frame tracking and Network events feed the interceptor and load status.
// Auto-attach on this session makes nested iframe targets attach with it as their parent session.
void TargetManager::prepareSession(const std::string& sessionId,
                                   const std::string& browserTargetId) {
    connection_.send("Page.enable", json::object(), sessionId);
    // Bodies are never asked for: Chromium need not keep copies of them.
    connection_.send("Network.enable", {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}},
                     sessionId);
    bridge_.prepareSession(sessionId, browserTargetId);
    connection_.send("Target.setAutoAttach",
                     {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}},
                     sessionId);
}

void TargetManager::onDetached(const json& params, const std::string&) {
    const std::string sessionId = stringMember(params, "sessionId");
    auto found = sessionPage_.find(sessionId);
    if (found == sessionPage_.end()) return;
    const int id = found->second;
    sessionPage_.erase(found);
    bridge_.onSessionGone(sessionId);
    auto page = pages_.find(id);
    // An iframe session only loses its mapping. The browser closes only when the page's own
    // session detaches.
    if (page == pages_.end() || page->second.sessionId != sessionId) return;
    page->second.closed = true;
    // Requests are abandoned before the page entry goes, then the UI hears of the closing and the
    // window is forgotten.
    interceptor_.onBrowserGone(id);
    pages_.erase(page);
    postToBrowsers([id](BrowserList& list) { list.closed(id); });
    PostTask(TID_UI, [id] {
        if (auto state = runtimeState()) state->pageWindows.forget(id);
    });
}

TargetManager::PageTarget* TargetManager::pageForSession(const std::string& sessionId) {
    // The browser session has an empty id and belongs to no page.
    if (sessionId.empty()) return nullptr;
    auto found = sessionPage_.find(sessionId);
    if (found == sessionPage_.end()) return nullptr;
    auto page = pages_.find(found->second);
    return page == pages_.end() ? nullptr : &page->second;
}

TargetManager::PageTarget* TargetManager::pageForFrame(const std::string& frameId) {
    auto found = frameSession_.find(frameId);
    return found == frameSession_.end() ? nullptr : pageForSession(found->second);
}

FrameRef TargetManager::frameOf(const PageTarget& page, const std::string& frameId,
                                const std::string& url) const {
    // The frame is the main frame exactly when its id equals the page's target id.
    return std::make_shared<Frame>(page.browser, frameId, url, frameId == page.targetId);
}

FrameRef TargetManager::frameOfTarget(const std::string& targetId, const std::string& frameId,
                                      const std::string& url) {
    PageTarget* page = nullptr;
    // Scans every page with no early exit, so a later match replaces an earlier one.
    for (auto& [id, candidate] : pages_) {
        if (candidate.targetId == targetId) page = &candidate;
    }
    return page != nullptr ? frameOf(*page, frameId, url) : nullptr;
}

FrameRef TargetManager::frame(const std::string& frameId) {
    PageTarget* page = pageForFrame(frameId);
    return page != nullptr ? frameOf(*page, frameId, frameUrl_[frameId]) : nullptr;
}

void TargetManager::onPageEvent(PageTarget& page, const std::string& method, const json& params,
                                const std::string& sessionId) {
    const int id = page.browser->GetIdentifier();
    if (method.rfind("Network.", 0) == 0) return onNetworkEvent(page, method, params);
    if (method == "Page.frameStartedNavigating") {
        const std::string frameId = stringMember(params, "frameId");
        const std::string url = stringMember(params, "url");
        if (frameId == page.targetId && url != "about:blank") page.navigated = true;
        FrameRef frame = frameOf(page, frameId, url);
        postToBrowsers([id, frame](BrowserList& list) { list.beforeBrowse(id, frame); });
    } else if (method == "Page.frameNavigated") {
        const json& frameInfo = objectMember(params, "frame");
        const std::string frameId = stringMember(frameInfo, "id");
        // Records the session that reported the navigation, so loadUrl and onPaused reach an
        // out-of-process iframe through its own session.
        frameSession_[frameId] = sessionId;
        frameUrl_[frameId] = stringMember(frameInfo, "url");
        // The interceptor abandons the requests of the frame's earlier documents.
        interceptor_.onDocumentCommitted(frameId, stringMember(frameInfo, "loaderId"));
        FrameRef frame = frameOf(page, frameId, frameUrl_[frameId]);
        postToBrowsers([id, frame](BrowserList& list) { list.frameNavigated(id, frame); });
    } else if (method == "Page.frameStoppedLoading") {
        const std::string frameId = stringMember(params, "frameId");
        if (frameId == page.targetId && !page.navigated) return;  // the first about:blank
        // Without a document response for the frame, the status reported is 0.
        const int status = frameStatus_.count(frameId) ? frameStatus_[frameId] : 0;
        FrameRef frame = frameOf(page, frameId, frameUrl_[frameId]);
        postToBrowsers([id, frame, status](BrowserList& list) { list.loadEnd(id, frame, status); });
    } else if (method == "Page.frameDetached") {
        const std::string frameId = stringMember(params, "frameId");
        // The frame's requests are abandoned before its maps are cleared.
        interceptor_.onFrameGone(frameId);
        frameSession_.erase(frameId);
        frameUrl_.erase(frameId);
        frameStatus_.erase(frameId);
    } else if (method == "Page.javascriptDialogOpening") {
        dialogs_.onOpening(id, params, sessionId);
    } else if (method == "Inspector.targetCrashed") {
        postToBrowsers([id](BrowserList& list) { list.renderTerminated(id, TS_PROCESS_CRASHED); });
    }
}

void TargetManager::onNetworkEvent(PageTarget& page, const std::string& method,
                                   const json& params) {
    const std::string requestId = stringMember(params, "requestId");
    // Every request goes to the interceptor, which keeps only its hosts. Only Document requests
    // are kept here, for status and load errors.
    if (method == "Network.requestWillBeSent") {
        const json& request = objectMember(params, "request");
        interceptor_.onRequestSent(requestId, stringMember(params, "loaderId"),
                                   stringMember(request, "url"));
        if (stringMember(params, "type") != "Document") return;
        documentRequests_[requestId] = {stringMember(params, "frameId"),
                                        stringMember(request, "url")};
    } else if (method == "Network.responseReceived") {
        auto found = documentRequests_.find(requestId);
        if (found == documentRequests_.end()) return;
        // The status belongs to the frame of the document request, and a later document response
        // replaces it.
        frameStatus_[found->second.frameId] = intMember(objectMember(params, "response"), "status");
    } else if (method == "Network.loadingFinished") {
        // A finished load reports no error and only drops the document entry.
        interceptor_.onLoadingEnded(requestId, false);
        documentRequests_.erase(requestId);
    } else if (method == "Network.loadingFailed") {
        interceptor_.onLoadingEnded(requestId, flagMember(params, "canceled"));
        auto found = documentRequests_.find(requestId);
        if (found == documentRequests_.end()) return;
        // Copied before erase, since erasing invalidates found.
        const DocumentRequest request = found->second;
        documentRequests_.erase(found);
        // loadError is reported only for document requests. Failures of subresources are passed to
        // the interceptor and nothing more.
        const NetError error = netErrorFromText(stringMember(params, "errorText"));
        const int id = page.browser->GetIdentifier();
        FrameRef frame = frameOf(page, request.frameId, frameUrl_[request.frameId]);
        postToBrowsers([id, frame, error, url = request.url](BrowserList& list) {
            list.loadError(id, frame, error.code, error.name, url);
        });
    }
}

void TargetManager::createBrowser(const WindowInfo& info, std::shared_ptr<Client> client,
                                  const std::string& url) {
    DCHECK_CURRENTLY_ON(TID_IO);
    // creations_ is FIFO. The entry waits there until its pop-up's target attaches.
    creations_.push_back({info, std::move(client), url});
    openNextWindow();
}

void TargetManager::openNextWindow() {
    // back() is the Creation just pushed by createBrowser.
    const Creation& creation = creations_.back();
    // The launcher is an app window, so what it opens as a pop-up has no
    // tab strip or address bar; it opens where the launcher is: off-screen.
    const std::string features = "popup,noopener,width=" + std::to_string(creation.info.width) +
                                 ",height=" + std::to_string(creation.info.height);
    // dump() turns the features into a quoted JavaScript string literal. The trailing "; 0" makes
    // the evaluation return a number instead of a window object. userGesture lets window.open pass
    // the pop-up blocker.
    connection_.send(
        "Runtime.evaluate",
        {{"expression", "window.open('about:blank', '_blank', " + json(features).dump() + "); 0"},
         {"userGesture", true}},
        launcherSession_);
}

void TargetManager::closeBrowser(int browserId, bool force) {
    DCHECK_CURRENTLY_ON(TID_IO);
    auto found = pages_.find(browserId);
    if (found == pages_.end()) return;
    // force closes the target outright. Otherwise Page.close lets the page run its beforeunload
    // handling.
    if (force) {
        connection_.send("Target.closeTarget", {{"targetId", found->second.targetId}});
    } else {
        connection_.send("Page.close", json::object(), found->second.sessionId);
    }
}

void TargetManager::showWindow(int browserId) {
    DCHECK_CURRENTLY_ON(TID_IO);
    auto found = pages_.find(browserId);
    if (found == pages_.end()) return;
    const PageTarget& page = found->second;
    // Copied because the reply captures it after this call has returned.
    const WindowInfo info = page.info;
    // Chromium is not asked for its full-screen state: without a window
    // manager it does nothing but show its "exit full screen" bubble over
    // the page. The window is put on its monitor, and its look comes from
    // the X side (applyLook).
    connection_.send("Browser.setWindowBounds",
                     {{"windowId", page.window},
                      {"bounds",
                       {{"left", info.x},
                        {"top", info.y},
                        {"width", info.width},
                        {"height", info.height},
                        {"windowState", "normal"}}}},
                     {}, [browserId, info](const json&, const ProtocolError* error) {
                         // The look is applied only if Chromium accepted the bounds. applyLook
                         // starts at attempt 0, which asks at once.
                         if (error == nullptr)
                             PostTask(TID_UI, [browserId, info] { applyLook(browserId, info, 0); });
                     });
}

void TargetManager::loadUrl(int browserId, const std::string& frameId, const std::string& url) {
    DCHECK_CURRENTLY_ON(TID_IO);
    auto found = pages_.find(browserId);
    if (found == pages_.end()) return;
    auto session = frameSession_.find(frameId);
    // A frame with its own session is navigated there; otherwise the page's session is used. An
    // empty frameId navigates the main frame.
    const std::string sessionId =
        session != frameSession_.end() ? session->second : found->second.sessionId;
    json params{{"url", url}};
    if (!frameId.empty()) params["frameId"] = frameId;
    connection_.send("Page.navigate", params, sessionId);
}

void TargetManager::dispatchInput(int browserId, const std::string& method, json params) {
    DCHECK_CURRENTLY_ON(TID_IO);
    auto found = pages_.find(browserId);
    if (found == pages_.end()) return;
    // The method is sent as given, with no check of its name.
    connection_.send(method, std::move(params), found->second.sessionId);
}

void TargetManager::closeChromium(std::function<void()> done) {
    DCHECK_CURRENTLY_ON(TID_IO);
    // Set before sending, so the pipe end the close causes is not reported as a loss. done runs on
    // any reply, error included.
    closing_ = true;
    connection_.send("Browser.close", json::object(), {},
                     [done = std::move(done)](const json&, const ProtocolError*) { done(); });
}

void TargetManager::sendBrowserCommand(const std::string& method, json params,
                                       DevToolsConnection::Reply reply) {
    DCHECK_CURRENTLY_ON(TID_IO);
    // An empty session id sends on the browser session.
    connection_.send(method, std::move(params), {}, std::move(reply));
}

void TargetManager::onDownloadEvent(const std::string& method, const json& params) {
    // Every download event except downloadWillBegin goes to onProgress. A downloadWillBegin whose
    // frame belongs to no page is dropped.
    if (method != "Browser.downloadWillBegin") return downloads_.onProgress(params);
    if (PageTarget* page = pageForFrame(stringMember(params, "frameId")))
        downloads_.onWillBegin(page->browser->GetIdentifier(), params);
}

}  // namespace quillora::runtime
