/*
 * Installs the page bindings into script contexts on the render side and passes the router's
 * traffic through. OnWebKitInitialized has to run first to create the router; until it does, the
 * router calls are skipped and process messages are reported unhandled. Only frames whose address
 * is among pages_ get the SSBridge object and the global functions.
 */
#include "browser/render/render_app.h"

#include "browser/render/bridge_handler.h"
#include "browser/render/global_function_handler.h"
#include "runtime/threads.h"

namespace quillora {

void RenderApp::OnWebKitInitialized() {
    DCHECK_CURRENTLY_ON(runtime::TID_RENDERER);
    router_ = runtime::MessageRouterRendererSide::Create(runtime::MessageRouterConfig{});
}

void RenderApp::OnContextCreated(runtime::BrowserRef browser, runtime::FrameRef frame,
                                 runtime::V8ContextRef context) {
    DCHECK_CURRENTLY_ON(runtime::TID_RENDERER);
    // A null frame, or one whose address pages_ does not contain, gets no bindings and no router
    // context.
    if (!frame || !pages_.contains(frame->GetURL())) return;
    if (router_) router_->OnContextCreated(browser, frame, context);
    const runtime::V8ValueRef global = context->GetGlobal();
    // Each context gets its own BridgeHandler, which all seven SSBridge functions share.
    global->SetValue("SSBridge", createBridgeObject(std::make_shared<BridgeHandler>()),
                     runtime::V8_PROPERTY_ATTRIBUTE_NONE);
    addGlobalFunctions(global, browser);
}

void RenderApp::OnContextReleased(runtime::BrowserRef browser, runtime::FrameRef frame,
                                  runtime::V8ContextRef context) {
    DCHECK_CURRENTLY_ON(runtime::TID_RENDERER);
    // Passed on for every context, including those never given to the router in OnContextCreated.
    if (router_) router_->OnContextReleased(browser, frame, context);
}

bool RenderApp::OnProcessMessageReceived(runtime::BrowserRef browser,
                                         runtime::ProcessId sourceProcess,
                                         runtime::ProcessMessageRef message) {
    DCHECK_CURRENTLY_ON(runtime::TID_RENDERER);
    return router_ && router_->OnProcessMessageReceived(browser, sourceProcess, message);
}

}  // namespace quillora
