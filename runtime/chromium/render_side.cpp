/*
 * Keeps the page contexts on the RENDERER thread. Each context gets a number counting from 1 and a
 * table of the functions handed to its page. contextCreated runs the handler with the new context
 * current, then encodes the global object's members, recording functions in the entry's table.
 * call looks a function up in that table, decodes the arguments, runs its handler with the context
 * current, and encodes the result or the exception. contextReleased drops the entry, runs the
 * release handler, and then invalidates the context. Handlers reach page functions through
 * invokePageFunction, which posts to the IO thread's bridge.
 */
#include "runtime/chromium/render_side.h"

#include "runtime/app.h"
#include "runtime/runtime_state.h"
#include "runtime/threads.h"

namespace quillora::runtime {
namespace {

// Read by V8Context::GetCurrentContext. Only RENDERER-thread code sets it, through setCurrent or
// CurrentContext.
V8ContextRef currentContext;

// Carries V8Value::ExecuteFunction to the page of the context.
bool invokePageFunction(std::int64_t contextId, std::int64_t functionId,
                        const V8ValueList& arguments) {
    // The table collects the functions met while encoding. If any appears, the call is refused and
    // nothing is posted.
    FunctionTable unused;
    auto encoded = nlohmann::json::array();
    for (const auto& argument : arguments) encoded.push_back(encodeValue(argument, unused));
    // Functions of ours passed back to the page are not callable there.
    if (unused.size() != 0) return false;
    postToTargets([contextId, functionId, text = encoded.dump()](TargetManager& targets) {
        targets.bridge().invokePageFunction(contextId, functionId, text);
    });
    return true;
}

// Makes `context` the current one for the length of a handler call.
class CurrentContext {
  public:
    // The previous context is kept and restored in the destructor, so nested scopes unwind in
    // stack order.
    explicit CurrentContext(V8ContextRef context) : previous_(std::move(currentContext)) {
        currentContext = std::move(context);
    }
    ~CurrentContext() { currentContext = std::move(previous_); }

  private:
    V8ContextRef previous_;
};

}  // namespace

V8ContextRef V8Context::GetCurrentContext() { return currentContext; }
void V8Context::setCurrent(V8ContextRef context) { currentContext = std::move(context); }

void RenderSide::webKitInitialized() {
    DCHECK_CURRENTLY_ON(TID_RENDERER);
    // The invoker is installed before the handler runs, so the handler's code can already call
    // page functions.
    V8Value::SetPageFunctionInvoker(&invokePageFunction);
    if (handler_) handler_->OnWebKitInitialized();
}

nlohmann::json RenderSide::contextCreated(const BrowserRef& browser, const FrameRef& frame) {
    DCHECK_CURRENTLY_ON(TID_RENDERER);
    // Numbers are never reused, so a page naming a released context finds no entry.
    const std::int64_t id = nextContext_++;
    Entry& entry = contexts_[id];
    entry.context = std::make_shared<V8Context>(id, browser, frame);
    if (handler_) {
        CurrentContext scope(entry.context);
        handler_->OnContextCreated(browser, frame, entry.context);
    }
    auto members = nlohmann::json::array();
    const V8ValueRef global = entry.context->GetGlobal();
    for (const auto& key : global->GetKeys()) {
        members.push_back({key, encodeValue(global->GetValue(key), entry.functions)});
    }
    return {{"c", id}, {"g", members}};
}

std::optional<nlohmann::json> RenderSide::call(std::int64_t contextId, const std::string& frameId,
                                               std::int64_t functionId,
                                               const nlohmann::json& arguments) {
    DCHECK_CURRENTLY_ON(TID_RENDERER);
    auto found = contexts_.find(contextId);
    // A released context still gets an answer, an error object, rather than the empty result that
    // means a foreign frame.
    if (found == contexts_.end()) return nlohmann::json{{"e", "The page context is gone."}};
    Entry& entry = found->second;
    // An empty frame id or another frame's id returns nothing, and the function is not run.
    if (frameId.empty() || entry.context->GetFrame()->GetIdentifier() != frameId)
        return std::nullopt;
    V8ValueRef function = entry.functions.find(functionId);
    // An unknown number or a function without a handler gives the same answer as a handler
    // returning nothing.
    if (!function || !function->GetFunctionHandler()) return nlohmann::json{{"r", {{"t", "u"}}}};
    V8ValueList values;
    // Arguments that are not an array run the function with no arguments.
    if (arguments.is_array()) {
        for (const auto& argument : arguments)
            values.push_back(decodeValue(argument, contextId, entry.functions));
    }
    V8ValueRef retval;
    std::string exception;
    bool handled = false;
    {
        CurrentContext scope(entry.context);
        handled = function->GetFunctionHandler()->Execute(
            function->GetFunctionName(), entry.context->GetGlobal(), values, retval, exception);
    }
    // An exception counts only when the handler reports the call as handled.
    if (handled && !exception.empty()) return nlohmann::json{{"e", exception}};
    if (!handled || !retval) return nlohmann::json{{"r", {{"t", "u"}}}};
    return nlohmann::json{{"r", encodeValue(retval, entry.functions)}};
}

void RenderSide::contextReleased(std::int64_t contextId) {
    DCHECK_CURRENTLY_ON(TID_RENDERER);
    auto found = contexts_.find(contextId);
    if (found == contexts_.end()) return;
    // A copy is kept because erasing the entry would destroy the only reference held here.
    V8ContextRef context = found->second.context;
    contexts_.erase(found);
    if (handler_) {
        CurrentContext scope(context);
        handler_->OnContextReleased(context->GetBrowser(), context->GetFrame(), context);
    }
    // Invalidation comes after the handler, so OnContextReleased still sees a live context.
    context->invalidate();
}

void RenderSide::processMessage(const BrowserRef& browser, const ProcessMessageRef& message) {
    DCHECK_CURRENTLY_ON(TID_RENDERER);
    if (handler_) handler_->OnProcessMessageReceived(browser, PID_BROWSER, message);
}

}  // namespace quillora::runtime
