#include "browser/render/render_app.h"

#include "browser/render/bridge_handler.h"
#include "browser/render/global_function_handler.h"

namespace quillora {

void RenderApp::OnWebKitInitialized() {
    router_ = runtime::MessageRouterRendererSide::Create(runtime::MessageRouterConfig{});
}

void RenderApp::OnContextCreated(runtime::BrowserRef browser, runtime::FrameRef frame,
                                 runtime::V8ContextRef context) {
    if (!frame || !pages_.contains(frame->GetURL())) return;
    if (router_) router_->OnContextCreated(browser, frame, context);
    const runtime::V8ValueRef global = context->GetGlobal();
    global->SetValue("SSBridge", createBridgeObject(std::make_shared<BridgeHandler>()),
                     runtime::V8_PROPERTY_ATTRIBUTE_NONE);
    addGlobalFunctions(global, browser);
}

void RenderApp::OnContextReleased(runtime::BrowserRef browser, runtime::FrameRef frame,
                                  runtime::V8ContextRef context) {
    if (router_) router_->OnContextReleased(browser, frame, context);
}

bool RenderApp::OnProcessMessageReceived(runtime::BrowserRef browser,
                                         runtime::ProcessId sourceProcess,
                                         runtime::ProcessMessageRef message) {
    return router_ && router_->OnProcessMessageReceived(browser, sourceProcess, message);
}

}  // namespace quillora
