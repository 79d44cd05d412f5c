/*
 * Connects page documents to this process through a DevTools binding and paused fetches to the
 * bridge origin. prepareSession installs a binding named by a per-instance random key, plus the
 * bridge script, in each session. When a document calls that binding with its context number,
 * onRuntimeEvent links the number to Chromium's session and execution context in two maps, then
 * sends any page-function calls that invokePageFunction queued for it. onRequest decodes paused
 * bridge requests: context and call work goes to the render side on the RENDERER thread, menu and
 * drag work goes to the browser list, and answers return through fulfillOnIo to fulfill. When
 * contexts or sessions end, release unlinks them and tells the render side.
 */
#include "runtime/chromium/page_bridge.h"

#include "common/app_log.h"
#include "runtime/chromium/bridge_request.h"
#include "runtime/chromium/bridge_script.h"
#include "runtime/runtime_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace quillora::runtime {
namespace {

using nlohmann::json;

// The key is "__q" plus a 64-bit value from an engine seeded once by random_device, so each
// PageBridge gets its own binding name.
std::string randomKey() {
    std::random_device device;
    std::mt19937_64 engine(device());
    char text[24];
    // %016llx always writes 16 hex digits, so the text is 3 + 16 + 1 terminator = 20 bytes, inside
    // the 24-byte buffer.
    std::snprintf(text, sizeof text, "__q%016llx", static_cast<unsigned long long>(engine()));
    return text;
}

// Answers a bridge request from another thread.
void fulfillOnIo(const std::string& requestId, int status, std::string body) {
    // The request id is copied and the body moved into the task, since the caller's strings need
    // not outlive the post.
    postToTargets([requestId, status, body = std::move(body)](TargetManager& targets) {
        targets.bridge().fulfill(requestId, status, body);
    });
}

}  // namespace

PageBridge::PageBridge(DevToolsConnection& connection, Pages& pages)
    : connection_(connection), pages_(pages), key_(randomKey()) {}

void PageBridge::prepareSession(const std::string& sessionId, const std::string& browserTargetId) {
    DCHECK_CURRENTLY_ON(TID_IO);
    // The binding uses the same key_ that bridgeScript receives, so the script's call reaches
    // onRuntimeEvent with a matching name.
    connection_.send("Runtime.addBinding", {{"name", key_}}, sessionId);
    connection_.send("Runtime.enable", json::object(), sessionId);
    connection_.send("Page.addScriptToEvaluateOnNewDocument",
                     {{"source", bridgeScript(browserTargetId, key_)}}, sessionId);
}

void PageBridge::onRuntimeEvent(const std::string& method, const json& params,
                                const std::string& sessionId) {
    DCHECK_CURRENTLY_ON(TID_IO);
    // A binding call counts only when it carries our key_; calls to other bindings fall through to
    // the other branches and are ignored.
    if (method == "Runtime.bindingCalled" && stringMember(params, "name") == key_) {
        // The payload is the page's context number as text; atoll yields 0 for text that is not a
        // number.
        const std::int64_t ours = std::atoll(stringMember(params, "payload").c_str());
        const SessionContext target{sessionId, intMember(params, "executionContextId")};
        // Both directions are stored: invokePageFunction looks up by our number, and the Runtime
        // destroy events look up by Chromium's session and context.
        contextTarget_[ours] = target;
        contextOurs_[target] = ours;
        auto waiting = waitingCalls_.find(ours);
        if (waiting == waitingCalls_.end()) return;
        // Calls queued before the context reported itself are sent now, in the order they were
        // queued, to Chromium's context id.
        for (const auto& expression : waiting->second) {
            connection_.send("Runtime.evaluate",
                             {{"expression", expression}, {"contextId", target.second}}, sessionId);
        }
        waitingCalls_.erase(waiting);
    } else if (method == "Runtime.executionContextDestroyed") {
        // Chromium numbers execution contexts per session, so the lookup key pairs the session
        // with the id.
        auto found = contextOurs_.find({sessionId, intMember(params, "executionContextId")});
        if (found != contextOurs_.end()) release(found->second);
    } else if (method == "Runtime.executionContextsCleared") {
        // Clearing all contexts of a session is handled like the session ending.
        onSessionGone(sessionId);
    }
}

void PageBridge::onSessionGone(const std::string& sessionId) {
    DCHECK_CURRENTLY_ON(TID_IO);
    // Numbers are collected first because release erases from contextOurs_, which would break this
    // loop's iteration.
    std::vector<std::int64_t> gone;
    for (const auto& [target, ours] : contextOurs_) {
        if (target.first == sessionId) gone.push_back(ours);
    }
    for (auto ours : gone) release(ours);
}

// Drops both links and any queued calls, then tells the render side even when no link existed. A
// null runtimeState skips the notice.
void PageBridge::release(std::int64_t ours) {
    auto target = contextTarget_.find(ours);
    if (target != contextTarget_.end()) {
        contextOurs_.erase(target->second);
        contextTarget_.erase(target);
    }
    waitingCalls_.erase(ours);
    PostTask(TID_RENDERER, [ours] {
        if (auto state = runtimeState()) state->render->contextReleased(ours);
    });
}

void PageBridge::onRequest(const json& params) {
    DCHECK_CURRENTLY_ON(TID_IO);
    const std::string requestId = stringMember(params, "requestId");
    const json& request = objectMember(params, "request");
    const std::string url = stringMember(request, "url");
    const std::string frameId = stringMember(params, "frameId");
    // Strips the bridge origin and the slash after it; for example, "<origin>/call" gives "call".
    // std::min keeps substr in range when the url is shorter, which gives "".
    const std::string path =
        url.substr(std::min(url.size(), std::string(kBridgeOrigin).size() + 1));
    BridgeRequest message;
    // Any status other than 200 is refused. 404 is logged as no such path, and every other status
    // as malformed.
    if (const int status = decodeBridgeRequest(path, bridgeRequestBody(request), message);
        status != 200) {
        appLog(LogLevel::Warning, "Refused a page bridge request to /{}: {}", path,
               status == 404 ? "no such path" : "malformed");
        return fulfill(requestId, status, "null");
    }
    // reply may run on another thread, so it answers through fulfillOnIo. The replace handler
    // makes dump substitute invalid UTF-8 instead of throwing.
    auto reply = [requestId](const json& answer) {
        fulfillOnIo(requestId, 200, answer.dump(-1, ' ', false, json::error_handler_t::replace));
    };

    if (message.kind == BridgeRequest::Kind::Context) {
        FrameRef frame = pages_.frameOfTarget(message.target, frameId, message.url);
        if (frame == nullptr) return fulfill(requestId, 404, "null");
        // The paused request must come from a document at the url the message names; otherwise the
        // page gets a 403.
        if (!sentByDocumentAt(request, message.url)) {
            appLog(LogLevel::Warning, "Refused page bindings to a document that is not at {}",
                   message.url);
            return fulfill(requestId, 403, "null");
        }
        PostTask(TID_RENDERER, [browser = frame->GetBrowser(), frame, reply] {
            if (auto state = runtimeState()) reply(state->render->contextCreated(browser, frame));
        });
        return;
    }
    if (message.kind == BridgeRequest::Kind::Call) {
        // Calls are not checked against a frame here. RenderSide::call compares frameId with the
        // context's frame, and its empty result becomes a 403.
        PostTask(TID_RENDERER, [message = std::move(message), frameId, reply, requestId] {
            auto state = runtimeState();
            if (!state) return;
            if (auto answer = state->render->call(message.context, frameId, message.function,
                                                  message.arguments)) {
                return reply(*answer);
            }
            fulfillOnIo(requestId, 403, "null");
        });
        return;
    }
    // The remaining kinds, menu and drag, need the browser of the sending frame; a frame without
    // one gives 404.
    FrameRef frame = pages_.frame(frameId);
    BrowserRef browser = frame ? frame->GetBrowser() : nullptr;
    if (browser == nullptr) return fulfill(requestId, 404, "null");
    const int id = browser->GetIdentifier();
    if (message.kind == BridgeRequest::Kind::Menu) {
        ContextMenuParams menu{message.x, message.y, message.link};
        postToBrowsers([id, frame, menu, reply](BrowserList& list) {
            reply({{"show", list.contextMenu(id, frame, menu)}});
        });
    } else {
        DragData data{message.files, message.links};
        postToBrowsers([id, data, reply](BrowserList& list) {
            reply({{"refuse", list.dragEnter(id, data)}});
        });
    }
}

void PageBridge::invokePageFunction(std::int64_t contextId, std::int64_t functionId,
                                    const std::string& encodedArguments) {
    DCHECK_CURRENTLY_ON(TID_IO);
    const std::string expression = pageFunctionCall(key_, contextId, functionId, encodedArguments);
    auto target = contextTarget_.find(contextId);
    if (target == contextTarget_.end()) {
        // The expression waits until onRuntimeEvent links this context, or until release discards
        // it.
        waitingCalls_[contextId].push_back(expression);
        return;
    }
    connection_.send("Runtime.evaluate",
                     {{"expression", expression}, {"contextId", target->second.second}},
                     target->second.first);
}

void PageBridge::fulfill(const std::string& requestId, int status, const std::string& body) {
    DCHECK_CURRENTLY_ON(TID_IO);
    // The Access-Control-Allow-Origin "*" header lets the page's script read the answer, and
    // no-store stops it from being cached.
    connection_.sendWithBinary(
        "Fetch.fulfillRequest",
        {{"requestId", requestId},
         {"responseCode", status},
         {"responseHeaders", json::array({{{"name", "Content-Type"}, {"value", "application/json"}},
                                          {{"name", "Access-Control-Allow-Origin"}, {"value", "*"}},
                                          {{"name", "Cache-Control"}, {"value", "no-store"}}})}},
        "body", body);
}

}  // namespace quillora::runtime
