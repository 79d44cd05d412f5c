// The downloads pages start. Chromium writes each one under its guid in the
// pending folder while the client is asked where it goes; once Chromium has
// ended it and the client has answered, the file is moved where the client
// chose (or removed), and the client hears of every step in between.
//
// Lives on the IO thread: made, called and destroyed there by the
// TargetManager, which owns it and routes the Browser.download* events to
// it. The delegate's answers come back on the IO thread.
#pragma once

#include "runtime/download_handler.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quillora::runtime {

class DownloadTracker {
  public:
    // Where the tracker's questions and reports go: the client on the UI
    // thread in the runtime (clientDownloads()), a recorder in tests.
    // Called on the IO thread.
    class Delegate {
      public:
        virtual ~Delegate() = default;
        // Asks where the download goes. The answer ("" for nowhere) comes
        // back once through onPathChosen.
        virtual void askForPath(int browserId, const DownloadItem& item) = 0;
        virtual void updated(int browserId, const DownloadItem& item) = 0;
    };

    // `folder` is where Chromium writes downloads (Browser.setDownloadBehavior).
    DownloadTracker(std::string folder, std::unique_ptr<Delegate> delegate);
    DownloadTracker(const DownloadTracker&) = delete;
    DownloadTracker& operator=(const DownloadTracker&) = delete;

    // Browser.downloadWillBegin of a page of browser `browserId`.
    void onWillBegin(int browserId, const nlohmann::json& params);
    // Browser.downloadProgress.
    void onProgress(const nlohmann::json& params);
    // The client's answer to Delegate::askForPath.
    void onPathChosen(const std::string& guid, const std::string& path);
    // Downloads begun and not reported ended yet.
    std::size_t openCount() const { return downloads_.size(); }

  private:
    struct Progress {
        std::string state;  // "inProgress", "completed" or "canceled"
        std::int64_t receivedBytes = 0;
        std::int64_t totalBytes = 0;
    };
    struct Download {
        int browserId = 0;
        std::string url;
        std::string suggestedName;
        std::string path;  // where the client wants it; "" for nowhere
        bool pathChosen = false;
        // Chromium ended it before the client answered.
        std::optional<Progress> ended;
    };
    using Downloads = std::map<std::string, Download>;  // by Chromium's guid

    void report(Downloads::iterator found, const Progress& progress);
    void finish(DownloadItem& item) const;

    std::string folder_;
    std::unique_ptr<Delegate> delegate_;
    Downloads downloads_;
};

// The runtime's delegate: asks and tells the browser's client on the UI
// thread; the client's answer returns to the runtime's tracker on the IO
// thread, and its cancel becomes Browser.cancelDownload.
std::unique_ptr<DownloadTracker::Delegate> clientDownloads();

}  // namespace quillora::runtime
