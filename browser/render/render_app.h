// The render-side application: gives the page contexts of the application's
// own pages (AppPages) the SSBridge object and the global functions, and
// carries the render side of the message router (the page function
// "cefQuery") for them. Any other page gets none of these.
//
// Made by the start-up before the runtime starts and kept by the runtime for
// the run; its handler methods run on the RENDERER thread, which alone
// touches the router.
#pragma once

#include <memory>

#include "browser/core/app_pages.h"
#include "runtime/app.h"
#include "runtime/message_router.h"

namespace quillora {

class RenderApp : public runtime::App, public runtime::RenderProcessHandler {
  public:
    explicit RenderApp(AppPages pages = AppPages::instance()) : pages_(std::move(pages)) {}

    // App methods:
    runtime::RenderProcessHandler* GetRenderProcessHandler() override { return this; }

    // RenderProcessHandler methods:
    void OnWebKitInitialized() override;
    void OnContextCreated(runtime::BrowserRef browser, runtime::FrameRef frame,
                          runtime::V8ContextRef context) override;
    void OnContextReleased(runtime::BrowserRef browser, runtime::FrameRef frame,
                           runtime::V8ContextRef context) override;
    bool OnProcessMessageReceived(runtime::BrowserRef browser, runtime::ProcessId sourceProcess,
                                  runtime::ProcessMessageRef message) override;

  private:
    const AppPages pages_;
    std::shared_ptr<runtime::MessageRouterRendererSide> router_;
};

}  // namespace quillora
