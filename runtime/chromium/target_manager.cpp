#include "runtime/chromium/target_manager.h"

#include "common/app_log.h"
#include "platform/file_system.h"
#include "platform/win32_error.h"
#include "runtime/chromium/bridge_request.h"
#include "runtime/chromium/bridge_script.h"
#include "runtime/net_error.h"
#include "runtime/runtime_state.h"
#include "runtime/screen.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace quillora::runtime {
namespace {

using nlohmann::json;

// Windows wait here, out of sight, until ShowWindow.
constexpr int kOffScreen = -20000;
constexpr const char* kLauncherPrefix = "data:text/html,<title>quillora-launcher";

// Chromium answers Browser.setWindowBounds before the X server has moved
// the window: placing it exactly looks again for a while.
constexpr int kPlacingAttempts = 50;
constexpr int kPlacingIntervalMs = 20;

// Without a window manager Chromium neither makes a window full screen nor
// lets it cover its monitor exactly, and with one it asks for neither: the
// window gets its look from the X side once Chromium's window is where
// Chromium put it. UI thread.
void applyLook(const WindowInfo& info, int attemptsLeft) {
    const ScreenRect rect{info.x, info.y, info.x + info.width, info.y + info.height};
    if (ApplyWindowLook(rect, {info.fullscreen, info.borderless}) || attemptsLeft <= 1) return;
    PostDelayedTask(
        TID_UI, [info, attemptsLeft] { applyLook(info, attemptsLeft - 1); }, kPlacingIntervalMs);
}

std::string randomKey() {
    std::random_device device;
    std::mt19937_64 engine(device());
    char text[24];
    std::snprintf(text, sizeof text, "__q%016llx", static_cast<unsigned long long>(engine()));
    return text;
}

std::string text(const json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void postUi(std::function<void(BrowserList&)> task) {
    PostTask(TID_UI, [task = std::move(task)] {
        if (auto state = runtimeState()) task(state->browsers);
    });
}

}  // namespace

TargetManager::TargetManager(EventLoop& io, int socketFd, std::string downloadFolder,
                             const SchemeHandlerRegistry& schemes)
    : connection_(io, socketFd, socketFd),
      interceptor_(connection_, schemes),
      downloadFolder_(std::move(downloadFolder)),
      bridgeKey_(randomKey()) {}

TargetManager::~TargetManager() = default;

void TargetManager::start(std::function<void()> onReady, std::function<void()> onGone) {
    onReady_ = std::move(onReady);
    connection_.start([this](const std::string& method, const json& params,
                             const std::string& sessionId) { onEvent(method, params, sessionId); },
                      [this, onGone = std::move(onGone)] {
                          if (closing_) return;  // asked for by closeChromium
                          appLog(LogLevel::Warning,
                                 "Chromium closed its DevTools pipe; the run ends");
                          for (auto& [id, page] : pages_) {
                              page.closed = true;
                              interceptor_.onBrowserGone(id);
                              postUi([id = id](BrowserList& list) { list.closed(id); });
                          }
                          pages_.clear();
                          onGone();
                      });
    connection_.send(
        "Browser.getVersion", json::object(), {},
        [this](const json& result, const ProtocolError* error) {
            if (error != nullptr) return;
            appLog(LogLevel::Debug, "Chromium answers: {}", text(result, "product"));
            updateInterception();
            connection_.send("Browser.setDownloadBehavior", {{"behavior", "allowAndName"},
                                                             {"downloadPath", downloadFolder_},
                                                             {"eventsEnabled", true}});
            connection_.send(
                "Target.setAutoAttach",
                {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
        });
}

void TargetManager::updateInterception() {
    json patterns = interceptor_.patterns();
    patterns.push_back({{"urlPattern", std::string(kBridgeOrigin) + "/*"}});
    connection_.send("Fetch.enable", {{"patterns", std::move(patterns)}});
}

void TargetManager::onPaused(const json& params) {
    const std::string url = text(params.value("request", json::object()), "url");
    if (url.rfind(kBridgeOrigin, 0) == 0) return onBridgeRequest(params);
    const std::string frameId = text(params, "frameId");
    RequestInterceptor::Origin origin;
    PageTarget* page = pageForFrame(frameId);
    for (auto it = pages_.begin(); page == nullptr && it != pages_.end(); ++it) {
        if (it->second.targetId == frameId) page = &it->second;
    }
    if (page != nullptr) {
        origin.browser = page->browser;
        origin.frame = frameOf(*page, frameId, frameUrl_[frameId]);
        auto session = frameSession_.find(frameId);
        origin.sessionId = session != frameSession_.end() ? session->second : page->sessionId;
    }
    interceptor_.onPaused(params, std::move(origin));
}

void TargetManager::onEvent(const std::string& method, const json& params,
                            const std::string& sessionId) {
    if (method == "Target.attachedToTarget") return onAttached(params, sessionId);
    if (method == "Target.detachedFromTarget") return onDetached(params, sessionId);
    if (method == "Fetch.requestPaused") return onPaused(params);
    if (method.rfind("Browser.download", 0) == 0) return onDownloadEvent(method, params);
    if (method.rfind("Runtime.", 0) == 0) onContextEvent(method, params, sessionId);
    if (auto page = pageForSession(sessionId)) onPageEvent(*page, method, params, sessionId);
}

void TargetManager::onAttached(const json& params, const std::string& parentSession) {
    const std::string sessionId = text(params, "sessionId");
    const json info = params.value("targetInfo", json::object());
    const std::string type = text(info, "type");
    const std::string targetId = text(info, "targetId");
    const std::string opener = text(info, "openerId");
    auto resume = [this, sessionId] {
        connection_.send("Runtime.runIfWaitingForDebugger", json::object(), sessionId);
    };

    if (type == "page" && launcherTarget_.empty() &&
        text(info, "url").rfind(kLauncherPrefix, 0) == 0) {
        launcherTarget_ = targetId;
        launcherSession_ = sessionId;
        resume();
        if (!ready_) {
            ready_ = true;
            if (onReady_) onReady_();
        }
        return;
    }
    if (type == "page" && !opener.empty() && opener == launcherTarget_ && !creations_.empty()) {
        Creation creation = std::move(creations_.front());
        creations_.pop_front();
        return setUpPage(sessionId, targetId, std::move(creation), false);
    }
    if (type == "page" && !opener.empty()) {
        for (auto& [id, page] : pages_) {
            if (page.targetId != opener || page.closed) continue;
            Creation creation{{}, page.browser->GetHost()->GetClient(), {}};
            return setUpPage(sessionId, targetId, std::move(creation), true);
        }
    }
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
            if (error != nullptr) return;
            const json bounds = result.value("bounds", json::object());
            WindowInfo info = creation.info;
            if (isPopup) {
                info.x = bounds.value("left", 0);
                info.y = bounds.value("top", 0);
                info.width = bounds.value("width", 800);
                info.height = bounds.value("height", 600);
            }
            const WindowHandle window = result.value("windowId", 0LL);
            connection_.send("Browser.setWindowBounds", {{"windowId", window},
                                                         {"bounds",
                                                          {{"left", kOffScreen},
                                                           {"top", kOffScreen},
                                                           {"width", info.width},
                                                           {"height", info.height},
                                                           {"windowState", "normal"}}}});
            const int id = nextBrowserId_++;
            PageTarget page;
            page.browser = Browser::Make(id, isPopup, creation.client, window, info);
            page.browser->updateFrame(targetId, "", true);  // not shared yet
            page.targetId = targetId;
            page.sessionId = sessionId;
            page.window = window;
            page.info = info;
            pages_[id] = page;
            sessionPage_[sessionId] = id;
            prepareSession(sessionId, targetId);
            const std::string url = creation.url;
            connection_.send("Runtime.runIfWaitingForDebugger", json::object(), sessionId,
                             [this, id, url, sessionId](const json&, const ProtocolError*) {
                                 auto found = pages_.find(id);
                                 if (found == pages_.end()) return;
                                 BrowserRef browser = found->second.browser;
                                 postUi([browser](BrowserList& list) { list.created(browser); });
                                 if (!url.empty())
                                     connection_.send("Page.navigate", {{"url", url}}, sessionId);
                             });
        });
}

void TargetManager::prepareSession(const std::string& sessionId,
                                   const std::string& browserTargetId) {
    connection_.send("Page.enable", json::object(), sessionId);
    // Bodies are never asked for: Chromium need not keep copies of them.
    connection_.send("Network.enable", {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}},
                     sessionId);
    connection_.send("Runtime.addBinding", {{"name", bridgeKey_}}, sessionId);
    connection_.send("Runtime.enable", json::object(), sessionId);
    connection_.send("Page.addScriptToEvaluateOnNewDocument",
                     {{"source", bridgeScript(browserTargetId, bridgeKey_)}}, sessionId);
    connection_.send("Target.setAutoAttach",
                     {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}},
                     sessionId);
}

void TargetManager::onDetached(const json& params, const std::string&) {
    const std::string sessionId = text(params, "sessionId");
    auto found = sessionPage_.find(sessionId);
    if (found == sessionPage_.end()) return;
    const int id = found->second;
    sessionPage_.erase(found);
    for (auto it = contextTarget_.begin(); it != contextTarget_.end();) {
        if (it->second.first != sessionId) {
            ++it;
            continue;
        }
        const std::int64_t ours = it->first;
        contextOurs_.erase(it->second);
        waitingCalls_.erase(ours);
        it = contextTarget_.erase(it);
        PostTask(TID_RENDERER, [ours] {
            if (auto state = runtimeState()) state->render->contextReleased(ours);
        });
    }
    auto page = pages_.find(id);
    if (page == pages_.end() || page->second.sessionId != sessionId) return;
    page->second.closed = true;
    interceptor_.onBrowserGone(id);
    pages_.erase(page);
    postUi([id](BrowserList& list) { list.closed(id); });
}

TargetManager::PageTarget* TargetManager::pageForSession(const std::string& sessionId) {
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
    return std::make_shared<Frame>(page.browser, frameId, url, frameId == page.targetId);
}

void TargetManager::onPageEvent(PageTarget& page, const std::string& method, const json& params,
                                const std::string& sessionId) {
    const int id = page.browser->GetIdentifier();
    if (method.rfind("Network.", 0) == 0) return onNetworkEvent(page, method, params);
    if (method == "Page.frameStartedNavigating") {
        const std::string frameId = text(params, "frameId");
        const std::string url = text(params, "url");
        if (frameId == page.targetId && url != "about:blank") page.navigated = true;
        FrameRef frame = frameOf(page, frameId, url);
        postUi([id, frame](BrowserList& list) { list.beforeBrowse(id, frame); });
    } else if (method == "Page.frameNavigated") {
        const json frameInfo = params.value("frame", json::object());
        const std::string frameId = text(frameInfo, "id");
        frameSession_[frameId] = sessionId;
        frameUrl_[frameId] = text(frameInfo, "url");
        interceptor_.onDocumentCommitted(frameId, text(frameInfo, "loaderId"));
        FrameRef frame = frameOf(page, frameId, frameUrl_[frameId]);
        postUi([id, frame](BrowserList& list) { list.frameNavigated(id, frame); });
    } else if (method == "Page.frameStoppedLoading") {
        const std::string frameId = text(params, "frameId");
        if (frameId == page.targetId && !page.navigated) return;  // the first about:blank
        const int status = frameStatus_.count(frameId) ? frameStatus_[frameId] : 0;
        FrameRef frame = frameOf(page, frameId, frameUrl_[frameId]);
        postUi([id, frame, status](BrowserList& list) { list.loadEnd(id, frame, status); });
    } else if (method == "Page.frameDetached") {
        const std::string frameId = text(params, "frameId");
        interceptor_.onFrameGone(frameId);
        frameSession_.erase(frameId);
        frameUrl_.erase(frameId);
        frameStatus_.erase(frameId);
    } else if (method == "Page.javascriptDialogOpening") {
        onDialog(page, params, sessionId);
    } else if (method == "Inspector.targetCrashed") {
        postUi([id](BrowserList& list) { list.renderTerminated(id, TS_PROCESS_CRASHED); });
    }
}

void TargetManager::onNetworkEvent(PageTarget& page, const std::string& method,
                                   const json& params) {
    const std::string requestId = text(params, "requestId");
    if (method == "Network.requestWillBeSent") {
        const json request = params.value("request", json::object());
        interceptor_.onRequestSent(requestId, text(params, "loaderId"), text(request, "url"));
        if (text(params, "type") != "Document") return;
        documentRequests_[requestId] = {text(params, "frameId"), text(request, "url")};
    } else if (method == "Network.responseReceived") {
        auto found = documentRequests_.find(requestId);
        if (found == documentRequests_.end()) return;
        frameStatus_[found->second.frameId] =
            params.value("response", json::object()).value("status", 0);
    } else if (method == "Network.loadingFinished") {
        interceptor_.onLoadingEnded(requestId, false);
        documentRequests_.erase(requestId);
    } else if (method == "Network.loadingFailed") {
        interceptor_.onLoadingEnded(requestId, params.value("canceled", false));
        auto found = documentRequests_.find(requestId);
        if (found == documentRequests_.end()) return;
        const DocumentRequest request = found->second;
        documentRequests_.erase(found);
        const NetError error = netErrorFromText(text(params, "errorText"));
        const int id = page.browser->GetIdentifier();
        FrameRef frame = frameOf(page, request.frameId, frameUrl_[request.frameId]);
        postUi([id, frame, error, url = request.url](BrowserList& list) {
            list.loadError(id, frame, error.code, error.name, url);
        });
    }
}

void TargetManager::onDialog(PageTarget& page, const json& params, const std::string& sessionId) {
    auto answer = [sessionId](bool accept) {
        postToTargets([sessionId, accept](TargetManager& targets) {
            targets.connection_.send("Page.handleJavaScriptDialog", {{"accept", accept}},
                                     sessionId);
        });
    };
    if (text(params, "type") != "beforeunload") {
        // No dialogs are shown: alerts are acknowledged, questions declined.
        connection_.send("Page.handleJavaScriptDialog",
                         {{"accept", text(params, "type") == "alert"}}, sessionId);
        return;
    }
    const int id = page.browser->GetIdentifier();
    const std::string message = text(params, "message");
    postUi([id, message, answer](BrowserList& list) {
        list.beforeUnload(id, message, false, answer);
    });
}

void TargetManager::onContextEvent(const std::string& method, const json& params,
                                   const std::string& sessionId) {
    auto release = [this](std::int64_t ours) {
        auto target = contextTarget_.find(ours);
        if (target != contextTarget_.end()) {
            contextOurs_.erase(target->second);
            contextTarget_.erase(target);
        }
        waitingCalls_.erase(ours);
        PostTask(TID_RENDERER, [ours] {
            if (auto state = runtimeState()) state->render->contextReleased(ours);
        });
    };
    if (method == "Runtime.bindingCalled" && text(params, "name") == bridgeKey_) {
        const std::int64_t ours = std::atoll(text(params, "payload").c_str());
        const std::pair<std::string, int> target{sessionId, params.value("executionContextId", 0)};
        contextTarget_[ours] = target;
        contextOurs_[target] = ours;
        auto waiting = waitingCalls_.find(ours);
        if (waiting == waitingCalls_.end()) return;
        for (const auto& expression : waiting->second) {
            connection_.send("Runtime.evaluate",
                             {{"expression", expression}, {"contextId", target.second}}, sessionId);
        }
        waitingCalls_.erase(waiting);
    } else if (method == "Runtime.executionContextDestroyed") {
        auto found = contextOurs_.find({sessionId, params.value("executionContextId", 0)});
        if (found != contextOurs_.end()) release(found->second);
    } else if (method == "Runtime.executionContextsCleared") {
        std::vector<std::int64_t> cleared;
        for (const auto& [target, ours] : contextOurs_) {
            if (target.first == sessionId) cleared.push_back(ours);
        }
        for (auto ours : cleared) release(ours);
    }
}

void TargetManager::onBridgeRequest(const json& params) {
    const std::string requestId = text(params, "requestId");
    const json request = params.value("request", json::object());
    const std::string url = text(request, "url");
    const std::string frameId = text(params, "frameId");
    const std::string path =
        url.substr(std::min(url.size(), std::string(kBridgeOrigin).size() + 1));
    BridgeRequest message;
    if (const int status = decodeBridgeRequest(path, bridgeRequestBody(request), message);
        status != 200) {
        appLog(LogLevel::Warning, "Refused a page bridge request to /{}: {}", path,
               status == 404 ? "no such path" : "malformed");
        return fulfill(requestId, status, "null");
    }
    auto reply = [requestId](json answer) {
        postToTargets(
            [requestId, body = answer.dump(-1, ' ', false, json::error_handler_t::replace)](
                TargetManager& targets) { targets.fulfill(requestId, 200, body); });
    };

    if (message.kind == BridgeRequest::Kind::Context) {
        PageTarget* page = nullptr;
        for (auto& [id, candidate] : pages_) {
            if (candidate.targetId == message.target) page = &candidate;
        }
        if (page == nullptr) return fulfill(requestId, 404, "null");
        if (!sentByDocumentAt(request, message.url)) {
            appLog(LogLevel::Warning, "Refused page bindings to a document that is not at {}",
                   message.url);
            return fulfill(requestId, 403, "null");
        }
        FrameRef frame = frameOf(*page, frameId, message.url);
        BrowserRef browser = page->browser;
        PostTask(TID_RENDERER, [browser, frame, reply] {
            if (auto state = runtimeState()) reply(state->render->contextCreated(browser, frame));
        });
        return;
    }
    if (message.kind == BridgeRequest::Kind::Call) {
        PostTask(TID_RENDERER, [message = std::move(message), frameId, reply, requestId] {
            auto state = runtimeState();
            if (!state) return;
            if (auto answer = state->render->call(message.context, frameId, message.function,
                                                  message.arguments)) {
                return reply(std::move(*answer));
            }
            postToTargets(
                [requestId](TargetManager& targets) { targets.fulfill(requestId, 403, "null"); });
        });
        return;
    }
    PageTarget* page = pageForFrame(frameId);
    if (page == nullptr) return fulfill(requestId, 404, "null");
    const int id = page->browser->GetIdentifier();
    if (message.kind == BridgeRequest::Kind::Menu) {
        FrameRef frame = frameOf(*page, frameId, frameUrl_[frameId]);
        ContextMenuParams menu{message.x, message.y, message.link};
        postUi([id, frame, menu, reply](BrowserList& list) {
            reply({{"show", list.contextMenu(id, frame, menu)}});
        });
    } else {
        DragData data{message.files, message.links};
        postUi([id, data, reply](BrowserList& list) {
            reply({{"refuse", list.dragEnter(id, data)}});
        });
    }
}

void TargetManager::fulfill(const std::string& requestId, int status, const std::string& body) {
    connection_.sendWithBinary(
        "Fetch.fulfillRequest",
        {{"requestId", requestId},
         {"responseCode", status},
         {"responseHeaders", json::array({{{"name", "Content-Type"}, {"value", "application/json"}},
                                          {{"name", "Access-Control-Allow-Origin"}, {"value", "*"}},
                                          {{"name", "Cache-Control"}, {"value", "no-store"}}})}},
        "body", body);
}

void TargetManager::createBrowser(const WindowInfo& info, std::shared_ptr<Client> client,
                                  const std::string& url) {
    creations_.push_back({info, std::move(client), url});
    openNextWindow();
}

void TargetManager::openNextWindow() {
    const Creation& creation = creations_.back();
    // The launcher is an app window, so what it opens as a pop-up has no
    // tab strip or address bar; it opens where the launcher is: off-screen.
    const std::string features = "popup,noopener,width=" + std::to_string(creation.info.width) +
                                 ",height=" + std::to_string(creation.info.height);
    connection_.send(
        "Runtime.evaluate",
        {{"expression", "window.open('about:blank', '_blank', " + json(features).dump() + "); 0"},
         {"userGesture", true}},
        launcherSession_);
}

void TargetManager::closeBrowser(int browserId, bool force) {
    auto found = pages_.find(browserId);
    if (found == pages_.end()) return;
    if (force) {
        connection_.send("Target.closeTarget", {{"targetId", found->second.targetId}});
    } else {
        connection_.send("Page.close", json::object(), found->second.sessionId);
    }
}

void TargetManager::showWindow(int browserId) {
    auto found = pages_.find(browserId);
    if (found == pages_.end()) return;
    const PageTarget& page = found->second;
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
                     {}, [info](const json&, const ProtocolError* error) {
                         if (error == nullptr)
                             PostTask(TID_UI, [info] { applyLook(info, kPlacingAttempts); });
                     });
}

void TargetManager::loadUrl(int browserId, const std::string& frameId, const std::string& url) {
    auto found = pages_.find(browserId);
    if (found == pages_.end()) return;
    auto session = frameSession_.find(frameId);
    const std::string sessionId =
        session != frameSession_.end() ? session->second : found->second.sessionId;
    json params{{"url", url}};
    if (!frameId.empty()) params["frameId"] = frameId;
    connection_.send("Page.navigate", params, sessionId);
}

void TargetManager::invokePageFunction(std::int64_t contextId, std::int64_t functionId,
                                       const std::string& encodedArguments) {
    const std::string expression =
        pageFunctionCall(bridgeKey_, contextId, functionId, encodedArguments);
    auto target = contextTarget_.find(contextId);
    if (target == contextTarget_.end()) {
        waitingCalls_[contextId].push_back(expression);
        return;
    }
    connection_.send("Runtime.evaluate",
                     {{"expression", expression}, {"contextId", target->second.second}},
                     target->second.first);
}

void TargetManager::dispatchInput(int browserId, const std::string& method, json params) {
    auto found = pages_.find(browserId);
    if (found == pages_.end()) return;
    connection_.send(method, std::move(params), found->second.sessionId);
}

void TargetManager::closeChromium(std::function<void()> done) {
    closing_ = true;
    connection_.send("Browser.close", json::object(), {},
                     [done = std::move(done)](const json&, const ProtocolError*) { done(); });
}

void TargetManager::sendBrowserCommand(const std::string& method, json params,
                                       DevToolsConnection::Reply reply) {
    connection_.send(method, std::move(params), {}, std::move(reply));
}

// Chromium wrote the file under its guid. It goes where the client chose,
// under the next free name when that one is taken (a user's file is never
// replaced), or away when the client chose nothing. A file that cannot be
// moved is reported interrupted and kept where it is.
void TargetManager::finishDownload(DownloadItem& item) const {
    const std::string written = downloadFolder_ + "/" + item.id;
    if (!item.isComplete || item.fullPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove(written, ignored);
        return;
    }
    std::string movedTo;
    if (platform::moveToFreeName(written, item.fullPath, movedTo) == platform::kErrorSuccess) {
        item.fullPath = movedTo;
        return;
    }
    item.isComplete = false;
    item.isInterrupted = true;
    item.fullPath = written;
}

void TargetManager::onDownloadEvent(const std::string& method, const json& params) {
    const std::string guid = text(params, "guid");
    if (method == "Browser.downloadWillBegin") {
        PageTarget* page = pageForFrame(text(params, "frameId"));
        if (page == nullptr) return;
        const int id = page->browser->GetIdentifier();
        downloads_[guid] = {{"browser", id},
                            {"url", text(params, "url")},
                            {"name", text(params, "suggestedFilename")},
                            {"path", ""},
                            {"chosen", false}};
        DownloadItem item;
        item.id = guid;
        item.url = text(params, "url");
        item.suggestedFileName = text(params, "suggestedFilename");
        postUi([id, item](BrowserList& list) {
            list.beforeDownload(id, item, [guid = item.id](std::string path) {
                postToTargets([guid, path](TargetManager& targets) {
                    targets.onDownloadPathChosen(guid, path);
                });
            });
        });
        return;
    }
    auto found = downloads_.find(guid);
    if (found == downloads_.end()) return;
    // A small download can end before the client has said where it goes:
    // it is finished once the answer is here, never moved to nowhere.
    if (text(params, "state") != "inProgress" && !found->second.value("chosen", false)) {
        found->second["ended"] = params;
        return;
    }
    reportDownload(found, params);
}

void TargetManager::onDownloadPathChosen(const std::string& guid, const std::string& path) {
    auto found = downloads_.find(guid);
    if (found == downloads_.end()) return;
    found->second["path"] = path;
    found->second["chosen"] = true;
    if (found->second.contains("ended")) {
        const json ended = found->second["ended"];
        reportDownload(found, ended);
    }
}

void TargetManager::reportDownload(std::map<std::string, json>::iterator found,
                                   const json& params) {
    const std::string state = text(params, "state");
    DownloadItem item;
    item.id = found->first;
    item.url = text(found->second, "url");
    item.suggestedFileName = text(found->second, "name");
    item.fullPath = text(found->second, "path");
    item.receivedBytes = params.value("receivedBytes", 0LL);
    item.totalBytes = params.value("totalBytes", 0LL);
    item.isComplete = state == "completed";
    item.isCanceled = state == "canceled";
    item.isInProgress = state == "inProgress";
    const int id = found->second.value("browser", 0);
    if (!item.isInProgress) {
        finishDownload(item);
        downloads_.erase(found);
    }
    postUi([id, item](BrowserList& list) {
        list.downloadUpdated(id, item, [guid = item.id] {
            postToTargets([guid](TargetManager& targets) {
                targets.connection_.send("Browser.cancelDownload", {{"guid", guid}});
            });
        });
    });
}

}  // namespace quillora::runtime
