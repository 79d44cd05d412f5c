/*
 * Builds browsers with their host and frames, and turns frame, host and message calls into posted
 * tasks. A Browser owns its host and its frame map, while host and frames point back only through
 * weak references, so neither keeps the browser alive. Frame lookups and updates run on the UI
 * thread. The other calls capture what they need by value and post it, returning before anything
 * happens.
 */
#include "runtime/browser.h"

#include "runtime/runtime_state.h"
#include "runtime/threads.h"

namespace quillora::runtime {

BrowserRef Browser::Make(int id, bool isPopup, std::shared_ptr<Client> client, WindowHandle window,
                         const WindowInfo& info, const std::string& mainFrameId) {
    // The browser is wrapped in its shared pointer before the host and main frame are made,
    // because weak_from_this only yields a live reference once such a pointer owns the object.
    BrowserRef browser(new Browser(id, isPopup));
    browser->host_ = std::make_shared<BrowserHost>(browser, std::move(client), window, info);
    if (!mainFrameId.empty()) {
        browser->mainFrameId_ = mainFrameId;
        browser->frames_[mainFrameId] =
            std::make_shared<Frame>(browser->weak_from_this(), mainFrameId, "", true);
    }
    return browser;
}

FrameRef Browser::GetMainFrame() const {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto found = frames_.find(mainFrameId_);
    if (found != frames_.end()) return found->second;
    // An unknown main frame gives a new, unstored frame with an empty address on each call, so two
    // calls never return the same object.
    return std::make_shared<Frame>(std::const_pointer_cast<Browser>(shared_from_this()),
                                   mainFrameId_, "", true);
}

FrameRef Browser::GetFrame(const std::string& id) const {
    DCHECK_CURRENTLY_ON(TID_UI);
    auto found = frames_.find(id);
    return found == frames_.end() ? nullptr : found->second;
}

void Browser::updateFrame(const std::string& id, const std::string& url, bool isMain) {
    DCHECK_CURRENTLY_ON(TID_UI);
    if (isMain) mainFrameId_ = id;
    // Each update replaces the frame object, since a Frame's address is fixed when it is made;
    // frames handed out earlier keep the old address.
    frames_[id] = std::make_shared<Frame>(weak_from_this(), id, url, isMain);
}

bool Browser::SendProcessMessage(ProcessId target, const ProcessMessageRef& message) {
    if (!message) return false;
    BrowserRef self = shared_from_this();
    // A copy is sent and `self` is captured, so the browser stays alive until the task runs; any
    // target other than PID_BROWSER goes to the renderer, and the result only says whether the
    // task was posted.
    ProcessMessageRef copy = message->Copy();
    if (target == PID_BROWSER) {
        return PostTask(TID_UI, [self, copy] {
            if (auto state = runtimeState())
                state->browsers.processMessage(self->GetIdentifier(), copy);
        });
    }
    return PostTask(TID_RENDERER, [self, copy] {
        if (auto state = runtimeState()) state->render->processMessage(self, copy);
    });
}

void Frame::LoadURL(const std::string& url) const {
    auto browser = GetBrowser();
    if (!browser) return;
    postToTargets([id = browser->GetIdentifier(), frame = id_, url](TargetManager& targets) {
        targets.loadUrl(id, frame, url);
    });
}

bool BrowserHost::CreateBrowser(const WindowInfo& windowInfo, std::shared_ptr<Client> client,
                                const std::string& url, const BrowserSettings&) {
    if (runtimeState() == nullptr || !client) return false;
    postToTargets([windowInfo, client, url](TargetManager& targets) {
        targets.createBrowser(windowInfo, client, url);
    });
    return true;
}

void BrowserHost::CloseBrowser(bool forceClose) const {
    auto browser = GetBrowser();
    if (!browser) return;
    postToTargets([id = browser->GetIdentifier(), forceClose](TargetManager& targets) {
        targets.closeBrowser(id, forceClose);
    });
}

void BrowserHost::ShowWindow() const {
    auto browser = GetBrowser();
    if (!browser) return;
    postToTargets(
        [id = browser->GetIdentifier()](TargetManager& targets) { targets.showWindow(id); });
}

}  // namespace quillora::runtime
