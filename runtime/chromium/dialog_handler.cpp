/*
 * Answers JavaScript dialogs on the IO thread: every type except beforeunload is answered at once,
 * accepted only for an alert. beforeunload goes to the BrowserList on the UI thread, and its
 * decision is posted back to the TargetManager's DialogHandler and sent in the dialog's session.
 */
#include "runtime/chromium/dialog_handler.h"

#include "runtime/runtime_state.h"

namespace quillora::runtime {

void DialogHandler::onOpening(int browserId, const nlohmann::json& params,
                              const std::string& sessionId) {
    DCHECK_CURRENTLY_ON(TID_IO);
    const std::string type = stringMember(params, "type");
    if (type != "beforeunload") return answer(sessionId, type == "alert");
    postToBrowsers(
        [browserId, message = stringMember(params, "message"), sessionId](BrowserList& list) {
            list.beforeUnload(browserId, message, false, [sessionId](bool accept) {
                postToTargets([sessionId, accept](TargetManager& targets) {
                    targets.dialogs().answer(sessionId, accept);
                });
            });
        });
}

void DialogHandler::answer(const std::string& sessionId, bool accept) {
    DCHECK_CURRENTLY_ON(TID_IO);
    connection_.send("Page.handleJavaScriptDialog", {{"accept", accept}}, sessionId);
}

}  // namespace quillora::runtime
