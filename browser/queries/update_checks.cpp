#include "browser/queries/update_checks.h"

#include "browser/core/content_server.h"
#include "common/version.h"
#include "platform/update_checker.h"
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
}

void cancelUpdateChecks(RunMode mode) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    if (mode != RunMode::Configurator) return;
    platform::updateCheckerCancelChecks();
    UpdateHold::instance().onWindowsClosed();
}

void cleanUpUpdateChecker(RunMode mode) {
    if (mode != RunMode::Configurator) return;
    platform::updateCheckerCancelChecks();
    platform::updateCheckerCleanup();
}

}  // namespace quillora
