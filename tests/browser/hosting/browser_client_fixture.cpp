/*
 * Builds the fixture's recording client: each browser effect becomes a string appended to
 * `effects`, with the browser named by its identifier, so tests compare an ordered list. A fresh
 * client is registered with the current update hold. Browsers opened through the fixture are
 * remembered so they can be closed before the client is replaced or the fixture is destroyed.
 * Posted UI tasks are drained by queuing a quit behind them.
 */
#include "tests/browser/hosting/browser_client_fixture.h"

#include <algorithm>

#include "browser/queries/update_checks.h"

namespace quillora::testing {

BrowserClient::Effects BrowserClientFixture::recordingEffects() {
    auto id = [](const runtime::BrowserRef& browser) {
        return std::to_string(browser->GetIdentifier());
    };
    BrowserClient::Effects recorded;
    recorded.quitMessageLoop = [this] { effects.push_back("quit"); };
    recorded.closeBrowser = [this, id](const runtime::BrowserRef& browser, bool force) {
        effects.push_back("close " + id(browser) + (force ? " forced" : ""));
    };
    recorded.showWindow = [this, id](const runtime::BrowserRef& browser) {
        effects.push_back("show " + id(browser));
    };
    recorded.loadUrl = [this](const runtime::FrameRef&, const std::string& url) {
        effects.push_back("load " + url);
    };
    recorded.setUpWindow = [this, id](const runtime::BrowserRef& browser) {
        effects.push_back("setup " + id(browser));
    };
    recorded.replayNotifications = [this] { effects.push_back("replay"); };
    recorded.openUrl = [this](const std::string& url) { effects.push_back("open " + url); };
    // Besides recording, cancelling acts on the fixture's own hold with the launch options' run
    // mode, so later update callbacks in a test see the cancelled checks.
    recorded.cancelUpdates = [this] {
        effects.push_back("cancel updates");
        cancelUpdateChecks(options.runMode, *updates);
    };
    recorded.cleanUpUpdates = [] {};
    recorded.reportRendererCrash = [this] { effects.push_back("crash report"); };
    return recorded;
}

std::shared_ptr<BrowserClient> BrowserClientFixture::heldClient() {
    auto made = std::make_shared<BrowserClient>(options, recordingEffects());
    updates->setClient(made);
    return made;
}

runtime::BrowserRef BrowserClientFixture::makeBrowser(int id) {
    return runtime::Browser::Make(id, false, client, id * 100, runtime::WindowInfo{});
}

runtime::BrowserRef BrowserClientFixture::openBrowser(int id) {
    auto browser = makeBrowser(id);
    client->OnAfterCreated(browser);
    opened_.push_back(browser);
    return browser;
}

BrowserClientFixture::~BrowserClientFixture() { closeOpenedBrowsers(); }

void BrowserClientFixture::closeOpenedBrowsers() {
    for (const auto& browser : opened_) client->OnBeforeClose(browser);
    opened_.clear();
}

std::size_t BrowserClientFixture::count(const std::string& effect) const {
    return static_cast<std::size_t>(std::count(effects.begin(), effects.end(), effect));
}

void BrowserClientFixture::resetClient() {
    // Closing the opened browsers first lets the old client see each OnBeforeClose before it is
    // dropped. The hold is replaced before heldClient runs, so the new client registers with the
    // new hold.
    closeOpenedBrowsers();
    effects.clear();
    updates = std::make_unique<UpdateHold>();
    client = heldClient();
}

void BrowserClientFixture::runPostedTasks() {
    // The quit task is queued behind the tasks already posted, so runUi returns once those have
    // run.
    runtime::PostTask(runtime::TID_UI, [this] { threads.quitUi(); });
    threads.runUi();
}

}  // namespace quillora::testing
