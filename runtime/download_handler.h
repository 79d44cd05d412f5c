// Downloads a page starts. Called on the UI thread; owned by the client.
#pragma once

#include "runtime/browser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quillora::runtime {

struct DownloadItem {
    std::string id;  // Chromium's guid
    std::string url;
    std::string suggestedFileName;
    std::string fullPath;  // where it is written, once chosen
    std::int64_t receivedBytes = 0;
    std::int64_t totalBytes = 0;  // 0 when unknown
    bool isInProgress = true;
    bool isComplete = false;
    bool isCanceled = false;
    // Chromium finished but the file could not be put where the client
    // chose; its bytes stay at fullPath.
    bool isInterrupted = false;
    // 0 to 100; -1 while the total is unknown.
    int GetPercentComplete() const {
        if (isComplete) return 100;
        return totalBytes > 0 ? static_cast<int>(receivedBytes * 100 / totalBytes) : -1;
    }
    bool IsComplete() const { return isComplete; }
    bool IsInterrupted() const { return isInterrupted; }
};

// Chooses where a download goes; callable once, from any thread. Not
// continuing cancels the download when the browser closes.
class BeforeDownloadCallback {
  public:
    explicit BeforeDownloadCallback(std::function<void(const std::string&, bool)> answer)
        : answer_(std::move(answer)) {}
    // `showDialog` is not honoured: there is no save dialog (docs/runtime.md).
    void Continue(const std::string& downloadPath, bool showDialog) {
        if (auto answer = std::exchange(answer_, nullptr)) answer(downloadPath, showDialog);
    }

  private:
    std::function<void(const std::string&, bool)> answer_;
};

class DownloadItemCallback {
  public:
    explicit DownloadItemCallback(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    void Cancel() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }

  private:
    std::function<void()> cancel_;
};

class DownloadHandler {
  public:
    virtual ~DownloadHandler() = default;
    virtual void OnBeforeDownload(BrowserRef browser, const DownloadItem& item,
                                  const std::string& suggestedName,
                                  std::shared_ptr<BeforeDownloadCallback> callback) = 0;
    virtual void OnDownloadUpdated(BrowserRef browser, const DownloadItem& item,
                                   std::shared_ptr<DownloadItemCallback> callback) {
        (void)browser, (void)item, (void)callback;
    }
};

}  // namespace quillora::runtime
