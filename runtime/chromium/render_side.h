// The render side in our process: page contexts with their bindings, calls
// from the page into handlers of ours, and the render-process handler's
// events. The IO thread posts bridge requests here; every method runs on the
// RENDERER thread. Owned by the runtime state.
#pragma once

#include "runtime/browser.h"
#include "runtime/chromium/bridge_codec.h"
#include "runtime/v8_context.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace quillora::runtime {

class RenderProcessHandler;

class RenderSide {
  public:
    explicit RenderSide(RenderProcessHandler* handler) : handler_(handler) {}

    void webKitInitialized();
    // A new page context: runs OnContextCreated and answers the page with
    // what it set on the global object ({"c": id, "g": members}).
    nlohmann::json contextCreated(const BrowserRef& browser, const FrameRef& frame);
    // A page call of function `functionId` from the frame `frameId`:
    // {"r": value} or {"e": text}; nothing, and nothing done, when the
    // context is another frame's (a page naming a context not its own).
    std::optional<nlohmann::json> call(std::int64_t contextId, const std::string& frameId,
                                       std::int64_t functionId, const nlohmann::json& arguments);
    void contextReleased(std::int64_t contextId);
    void processMessage(const BrowserRef& browser, const ProcessMessageRef& message);

  private:
    struct Entry {
        V8ContextRef context;
        FunctionTable functions;
    };

    RenderProcessHandler* handler_;
    std::int64_t nextContext_ = 1;
    std::map<std::int64_t, Entry> contexts_;
};

}  // namespace quillora::runtime
