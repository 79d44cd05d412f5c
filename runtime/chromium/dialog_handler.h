// JavaScript dialogs of the pages. No dialog is ever shown: an alert is
// acknowledged and a question declined at once; only the question whether
// to leave a page (beforeunload) goes to the client's JSDialogHandler on the
// UI thread, and its answer comes back here. File choosers are not
// intercepted: Chromium handles them as it would without us.
//
// Lives on the IO thread: made, called and destroyed there by the
// TargetManager, which owns it and routes Page.javascriptDialogOpening to it.
// It keeps no state: a dialog's session is all an answer needs.
#pragma once

#include "runtime/chromium/devtools_connection.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quillora::runtime {

class DialogHandler {
  public:
    explicit DialogHandler(DevToolsConnection& connection) : connection_(connection) {}
    DialogHandler(const DialogHandler&) = delete;
    DialogHandler& operator=(const DialogHandler&) = delete;

    // Page.javascriptDialogOpening in session `sessionId` of browser
    // `browserId`.
    void onOpening(int browserId, const nlohmann::json& params, const std::string& sessionId);
    // Closes the dialog open in `sessionId`: `accept` is OK (leave the page).
    void answer(const std::string& sessionId, bool accept);

  private:
    DevToolsConnection& connection_;
};

}  // namespace quillora::runtime
