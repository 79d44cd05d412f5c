// The per-browser client: which handlers a browser's events go to, and the
// process messages the render side sends. Every method is called on the UI
// thread. The runtime keeps a reference for each open browser; the handlers
// a client returns must live as long as the client.
#pragma once

#include "runtime/browser.h"
#include "runtime/process_message.h"

namespace quillora::runtime {

class ContextMenuHandler;
class DownloadHandler;
class DragHandler;
class JSDialogHandler;
class LifeSpanHandler;
class LoadHandler;
class RequestHandler;

class Client {
  public:
    virtual ~Client() = default;

    virtual ContextMenuHandler* GetContextMenuHandler() { return nullptr; }
    virtual DownloadHandler* GetDownloadHandler() { return nullptr; }
    virtual DragHandler* GetDragHandler() { return nullptr; }
    virtual JSDialogHandler* GetJSDialogHandler() { return nullptr; }
    virtual LifeSpanHandler* GetLifeSpanHandler() { return nullptr; }
    virtual LoadHandler* GetLoadHandler() { return nullptr; }
    virtual RequestHandler* GetRequestHandler() { return nullptr; }

    // A message the render side sent; true when handled.
    virtual bool OnProcessMessageReceived(BrowserRef browser, ProcessId sourceProcess,
                                          ProcessMessageRef message) {
        (void)browser, (void)sourceProcess, (void)message;
        return false;
    }
};

}  // namespace quillora::runtime
