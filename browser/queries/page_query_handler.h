// Answers the configurator page's "QSS." queries that arrive through the
// message router: the link the program was started from, an update check,
// and the automatic-check choice. Only frames whose address begins with the
// start address are served (the configurator's page, not the player's local
// files nor the other pages of the content server); every other query is
// left to other handlers.
//
// Created by the browser client with its router and owned by it; called on
// the UI thread.
#pragma once

#include <string>

#include "browser/core/launch_options.h"
#include "runtime/message_router.h"

namespace quillora {

// The update checker calls the queries make; the checker's own by default.
struct UpdateControls {
    void (*checkWithUi)();
    int (*automaticCheck)();
    void (*setAutomaticCheck)(int on);
};
UpdateControls checkerUpdateControls();

class PageQueryHandler : public runtime::MessageRouterBrowserSide::Handler {
  public:
    // Serves the pages whose address begins with `startUrl` of `options`.
    explicit PageQueryHandler(const LaunchOptions& options,
                              UpdateControls controls = checkerUpdateControls());

    // MessageRouterBrowserSide::Handler methods:
    bool OnQuery(runtime::BrowserRef browser, runtime::FrameRef frame, std::int64_t queryId,
                 const std::string& request, bool persistent,
                 std::shared_ptr<runtime::MessageRouterBrowserSide::Callback> callback) override;

  private:
    const std::string startUrl_;
    const std::string launchedFromUrl_;
    const UpdateControls controls_;
};

}  // namespace quillora
