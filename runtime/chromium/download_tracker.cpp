/*
 * Follows each download from Chromium's events to the delegate. onWillBegin records it under its
 * guid and asks for a path. onProgress reports updates but holds back an end state that arrives
 * before onPathChosen. report builds the DownloadItem; when the state is no longer in progress, it
 * lets finish move or remove the file and drops the entry before telling the delegate.
 * ClientDownloads relays questions and updates to the UI thread's BrowserList, and posts answers
 * and cancels back to the IO thread's TargetManager.
 */
#include "runtime/chromium/download_tracker.h"

#include "platform/file_system.h"
#include "platform/win32_error.h"
#include "runtime/runtime_state.h"

#include <filesystem>

namespace quillora::runtime {
namespace {

class ClientDownloads : public DownloadTracker::Delegate {
  public:
    void askForPath(int browserId, const DownloadItem& item) override {
        postToBrowsers([browserId, item](BrowserList& list) {
            list.beforeDownload(browserId, item, [guid = item.id](std::string path) {
                postToTargets([guid, path](TargetManager& targets) {
                    targets.downloads().onPathChosen(guid, path);
                });
            });
        });
    }
    void updated(int browserId, const DownloadItem& item) override {
        postToBrowsers([browserId, item](BrowserList& list) {
            list.downloadUpdated(browserId, item, [guid = item.id] {
                postToTargets([guid](TargetManager& targets) {
                    // The client's cancel is sent by guid; the tracker itself changes nothing
                    // until Chromium reports the new state.
                    targets.sendBrowserCommand("Browser.cancelDownload", {{"guid", guid}}, {});
                });
            });
        });
    }
};

}  // namespace

std::unique_ptr<DownloadTracker::Delegate> clientDownloads() {
    return std::make_unique<ClientDownloads>();
}

DownloadTracker::DownloadTracker(std::string folder, std::unique_ptr<Delegate> delegate)
    : folder_(std::move(folder)), delegate_(std::move(delegate)) {}

void DownloadTracker::onWillBegin(int browserId, const nlohmann::json& params) {
    DCHECK_CURRENTLY_ON(TID_IO);
    DownloadItem item;
    item.id = stringMember(params, "guid");
    item.url = stringMember(params, "url");
    item.suggestedFileName = stringMember(params, "suggestedFilename");
    // A repeated guid replaces the earlier record.
    downloads_[item.id] = {browserId, item.url, item.suggestedFileName, {}, false, std::nullopt};
    delegate_->askForPath(browserId, item);
}

void DownloadTracker::onProgress(const nlohmann::json& params) {
    DCHECK_CURRENTLY_ON(TID_IO);
    auto found = downloads_.find(stringMember(params, "guid"));
    // Progress for a guid that never began here, or has already been reported ended, is ignored.
    if (found == downloads_.end()) return;
    const Progress progress{stringMember(params, "state"), integerMember(params, "receivedBytes"),
                            integerMember(params, "totalBytes")};
    // A small download can end before the client has said where it goes:
    // it is finished once the answer is here, never moved to nowhere.
    if (progress.state != "inProgress" && !found->second.pathChosen) {
        // Only the latest end state is kept; onPathChosen reports it.
        found->second.ended = progress;
        return;
    }
    report(found, progress);
}

void DownloadTracker::onPathChosen(const std::string& guid, const std::string& path) {
    DCHECK_CURRENTLY_ON(TID_IO);
    auto found = downloads_.find(guid);
    if (found == downloads_.end()) return;
    found->second.path = path;
    found->second.pathChosen = true;
    // An end that came before the answer is reported now; a download still running waits for its
    // next onProgress.
    if (auto ended = found->second.ended) report(found, *ended);
}

void DownloadTracker::report(Downloads::iterator found, const Progress& progress) {
    const Download& download = found->second;
    DownloadItem item;
    item.id = found->first;
    item.url = download.url;
    item.suggestedFileName = download.suggestedName;
    item.fullPath = download.path;
    item.receivedBytes = progress.receivedBytes;
    item.totalBytes = progress.totalBytes;
    item.isComplete = progress.state == "completed";
    item.isCanceled = progress.state == "canceled";
    item.isInProgress = progress.state == "inProgress";
    const int browserId = download.browserId;
    // The entry is erased before the delegate hears of it; `item` is a separate copy, so it stays
    // valid, and finish has already set its final path.
    if (!item.isInProgress) {
        finish(item);
        downloads_.erase(found);
    }
    delegate_->updated(browserId, item);
}

// Chromium wrote the file under its guid. It goes where the client chose,
// under the next free name when that one is taken (a user's file is never
// replaced), or away when the client chose nothing. A file that cannot be
// moved is reported interrupted and kept where it is.
void DownloadTracker::finish(DownloadItem& item) const {
    // For example, folder "/cache/dl" and guid "abc" give "/cache/dl/abc".
    const std::string written = folder_ + "/" + item.id;
    // Canceled, ended in another way, or wanted nowhere: Chromium's file is removed and removal
    // errors are ignored.
    if (!item.isComplete || item.fullPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove(written, ignored);
        return;
    }
    std::string movedTo;
    // movedTo receives the name actually used, which may differ from the chosen one when that name
    // is taken.
    if (platform::moveToFreeName(written, item.fullPath, movedTo) == platform::kErrorSuccess) {
        item.fullPath = movedTo;
        return;
    }
    item.isComplete = false;
    item.isInterrupted = true;
    item.fullPath = written;
}

}  // namespace quillora::runtime
