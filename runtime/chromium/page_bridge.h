// The bridge between the pages and our process. Every document runs the
// bridge script (bridge_script.h), which reports its context through a
// per-run binding and sends the context, call, menu and drag requests to the
// bridge origin, where Chromium pauses them for us; this class answers them
// (through the render side on the RENDERER thread and the client on the UI
// thread) and carries our calls of page functions to their context.
//
// Lives on the IO thread: made, called and destroyed there by the
// TargetManager, which owns it and routes the Runtime events, the paused
// bridge requests and the sessions' ends to it. Answers that come from other
// threads are posted back to it on the IO thread.
#pragma once

#include "runtime/browser.h"
#include "runtime/chromium/devtools_connection.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillora::runtime {

class PageBridge {
  public:
    // What the bridge asks of the pages the target manager holds. Called on
    // the IO thread.
    class Pages {
      public:
        // The frame `frameId` at `url` of the browser whose page target is
        // `targetId`; null when no open browser of ours has that target.
        virtual FrameRef frameOfTarget(const std::string& targetId, const std::string& frameId,
                                       const std::string& url) = 0;
        // The frame `frameId` with the address it last committed; null when
        // it is no frame of a browser of ours.
        virtual FrameRef frame(const std::string& frameId) = 0;

      protected:
        virtual ~Pages() = default;
    };

    PageBridge(DevToolsConnection& connection, Pages& pages);
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    // Readies a page or iframe session that waits for the debugger: the
    // binding, the Runtime events and the script for every new document of
    // the browser whose page target is `browserTargetId`.
    void prepareSession(const std::string& sessionId, const std::string& browserTargetId);
    // A Runtime.* event of a session: a context reporting itself, or
    // contexts going away.
    void onRuntimeEvent(const std::string& method, const nlohmann::json& params,
                        const std::string& sessionId);
    // Fetch.requestPaused for the bridge origin.
    void onRequest(const nlohmann::json& params);
    // The session ended: its contexts are released.
    void onSessionGone(const std::string& sessionId);
    // Calls a page function (see V8Value::ExecuteFunction); waits for the
    // context to report itself when it has not yet.
    void invokePageFunction(std::int64_t contextId, std::int64_t functionId,
                            const std::string& encodedArguments);
    // Answers the paused bridge request `requestId` with a JSON body.
    void fulfill(const std::string& requestId, int status, const std::string& body);

  private:
    // A context of a session, as Chromium numbers it.
    using SessionContext = std::pair<std::string, int>;

    void release(std::int64_t ours);

    DevToolsConnection& connection_;
    Pages& pages_;
    std::string key_;  // the binding's and the page entry points' name
    // Page contexts: ours to Chromium's and back, linked when the page
    // reports its context; calls wait until then.
    std::map<std::int64_t, SessionContext> contextTarget_;
    std::map<SessionContext, std::int64_t> contextOurs_;
    std::map<std::int64_t, std::vector<std::string>> waitingCalls_;
};

}  // namespace quillora::runtime
