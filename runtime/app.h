// The application objects handed to the runtime (Initialize): one for the
// browser side and one for the render side. The runtime
// keeps a reference until Shutdown; the handlers they return must live as
// long as they do.
#pragma once

#include "runtime/browser.h"
#include "runtime/command_line.h"
#include "runtime/process_message.h"
#include "runtime/v8_context.h"

#include <string>

namespace quillora::runtime {

// Browser-side application events; called on the UI thread.
class BrowserProcessHandler {
  public:
    virtual ~BrowserProcessHandler() = default;
    // Chromium runs and answers; browsers may be created from here on.
    virtual void OnContextInitialized() {}
    // Arguments a child process gets. Called once, before Chromium starts;
    // what is appended is kept for the child's crash reports
    // (ChildProcessArguments) and is never given to Chromium, which would
    // read a bare argument as an address to open.
    virtual void OnBeforeChildProcessLaunch(CommandLine& commandLine) { (void)commandLine; }
};

// Render-side events; called on the RENDERER thread.
class RenderProcessHandler {
  public:
    virtual ~RenderProcessHandler() = default;
    // Once, before the first page context.
    virtual void OnWebKitInitialized() {}
    // A new page context: what is set on context->GetGlobal() here is on the
    // page's global object before its scripts run.
    virtual void OnContextCreated(BrowserRef browser, FrameRef frame, V8ContextRef context) {
        (void)browser, (void)frame, (void)context;
    }
    virtual void OnContextReleased(BrowserRef browser, FrameRef frame, V8ContextRef context) {
        (void)browser, (void)frame, (void)context;
    }
    virtual bool OnProcessMessageReceived(BrowserRef browser, ProcessId sourceProcess,
                                          ProcessMessageRef message) {
        (void)browser, (void)sourceProcess, (void)message;
        return false;
    }
};

class App {
  public:
    virtual ~App() = default;
    // Switches for Chromium's command line (processType is "" for the
    // browser process, the only one that asks).
    virtual void OnBeforeCommandLineProcessing(const std::string& processType,
                                               CommandLine& commandLine) {
        (void)processType, (void)commandLine;
    }
    virtual BrowserProcessHandler* GetBrowserProcessHandler() { return nullptr; }
    virtual RenderProcessHandler* GetRenderProcessHandler() { return nullptr; }
};

}  // namespace quillora::runtime
