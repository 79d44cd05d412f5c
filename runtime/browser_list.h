// The open browsers on the browser side, and the client callbacks they
// receive. The IO thread posts events here; every method runs on the UI
// thread. Owned by the runtime state.
#pragma once

#include "runtime/browser.h"
#include "runtime/context_menu_handler.h"
#include "runtime/download_handler.h"
#include "runtime/request_handler.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quillora::runtime {

class BrowserList {
  public:
    void created(const BrowserRef& browser);
    // The page target is gone: DoClose, then OnBeforeClose.
    void closed(int browserId);
    void frameNavigated(int browserId, const FrameRef& frame);
    void beforeBrowse(int browserId, const FrameRef& frame);
    void loadEnd(int browserId, const FrameRef& frame, int httpStatusCode);
    void loadError(int browserId, const FrameRef& frame, int errorCode,
                   const std::string& errorText, const std::string& failedUrl);
    void renderTerminated(int browserId, TerminationStatus status);
    // `answer(true)` leaves the page; called exactly once.
    void beforeUnload(int browserId, const std::string& message, bool isReload,
                      std::function<void(bool)> answer);
    // True when the page may show its context menu.
    bool contextMenu(int browserId, const FrameRef& frame, const ContextMenuParams& params);
    // True when the drag is refused.
    bool dragEnter(int browserId, const DragData& data);
    void processMessage(int browserId, const ProcessMessageRef& message);
    // `answer(path)` with the chosen path, or "" when the client did not choose.
    void beforeDownload(int browserId, const DownloadItem& item,
                        std::function<void(std::string)> answer);
    void downloadUpdated(int browserId, const DownloadItem& item, std::function<void()> cancel);

    BrowserRef find(int browserId) const;
    std::vector<BrowserRef> all() const;

  private:
    std::map<int, BrowserRef> browsers_;
};

}  // namespace quillora::runtime
