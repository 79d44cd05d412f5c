/*
 * Answers the configurator page's queries on the UI thread. A query counts only if its frame's
 * address starts with the start address. It is matched by prefix against five names, and the first
 * match's action runs and its text goes to the callback's Success. Update queries go through an
 * UpdateControls of three functions, by default the platform's update checker.
 */
#include "browser/queries/page_query_handler.h"

#include <functional>

#include "platform/update/update_checker.h"
#include "runtime/threads.h"

namespace quillora {

UpdateControls checkerUpdateControls() {
    return {platform::updateCheckerCheckUpdateWithUi,
            platform::updateCheckerGetAutomaticCheckForUpdates,
            platform::updateCheckerSetAutomaticCheckForUpdates};
}

PageQueryHandler::PageQueryHandler(const LaunchOptions& options, UpdateControls controls)
    : startUrl_(options.startUrl), launchedFromUrl_(options.launchedFromUrl), controls_(controls) {}

bool PageQueryHandler::OnQuery(
    runtime::BrowserRef, runtime::FrameRef frame, std::int64_t, const std::string& request, bool,
    std::shared_ptr<runtime::MessageRouterBrowserSide::Callback> callback) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // Every address begins with the empty text: without a start address no
    // page is the configurator's.
    if (!frame || startUrl_.empty() || !frame->GetURL().starts_with(startUrl_)) return false;
    // Matched by prefix, in this order: the first match wins.
    const std::pair<const char*, std::function<std::string()>> queries[] = {
        {"QSS.GetLaunchedFromURL", [this] { return launchedFromUrl_; }},
        {"QSS.CheckForUpdates",
         [this] {
             controls_.checkWithUi();
             return std::string("true");
         }},
        {"QSS.IsAutoUpdateOn",
         [this] { return std::string(controls_.automaticCheck() != 0 ? "true" : "false"); }},
        {"QSS.SetAutoUpdateOn",
         [this] {
             controls_.setAutomaticCheck(1);
             return std::string("true");
         }},
        {"QSS.SetAutoUpdateOff",
         [this] {
             controls_.setAutomaticCheck(0);
             return std::string("true");
         }},
    };
    for (const auto& [prefix, action] : queries) {
        // The test is starts_with, not equality, so "QSS.IsAutoUpdateOnX" also matches; no listed
        // name is a prefix of a later one.
        if (!request.starts_with(prefix)) continue;
        // The action runs before Success, so a control's side effect has already happened when the
        // page receives "true".
        callback->Success(action());
        return true;
    }
    return false;
}

}  // namespace quillora
