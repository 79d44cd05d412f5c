#include "browser/queries/update_checks.h"

#include "browser/core/content_server.h"
#include "browser/queries/update_question_window.h"
#include "common/version.h"
#include "platform/update/update_checker.h"
#include "runtime/threads.h"

namespace quillora {
namespace {

// The checker takes plain function pointers.
void updateFound() { UpdateHold::instance().onUpdateFound(); }
void updateReleased() { UpdateHold::instance().onUpdateReleased(); }
void shutdownRequested() { UpdateHold::instance().onShutdownRequest(); }

}  // namespace

std::string appcastAddress() { return contentServerAddress(kAppcastPath); }

void setUpUpdateChecker(std::weak_ptr<KeepAliveClient> client) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    UpdateHold::instance().setClient(std::move(client));
    platform::updateCheckerSetAppcastUrl(appcastAddress());
    platform::updateCheckerSetAppDetails(kUpdateCompany, kUpdateApplication,
                                         std::string(kProgramVersion));
    platform::updateCheckerSetUpdateCheckInterval(kUpdateCheckIntervalSeconds);
    platform::updateCheckerSetUpdateCancelledCallback(updateReleased);
    platform::updateCheckerSetDidFindUpdateCallback(updateFound);
    platform::updateCheckerSetErrorCallback(updateReleased);
    platform::updateCheckerSetShutdownRequestCallback(shutdownRequested);
    platform::updateCheckerInit();
    // Through it a configurator started while this one waits only for the
    // answer to its question shows the question again. One per user: when
    // it cannot be made, such a start shows the "already running" box.
    (void)UpdateQuestionWindow::instance().start(platform::updateCheckerBringQuestionForward);
}

void cancelUpdateChecks(RunMode mode, UpdateHold& hold) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    if (mode != RunMode::Configurator) return;
    if (hold.onWindowsClosed()) platform::updateCheckerCancelChecks();
}

void cleanUpUpdateChecker(RunMode mode) {
    if (mode != RunMode::Configurator) return;
    UpdateQuestionWindow::instance().stop();
    platform::updateCheckerCancelChecks();
    platform::updateCheckerCleanup();
}

}  // namespace quillora
