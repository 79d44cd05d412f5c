#include "desktop/service/desktop_service.h"

#include <string.h>

#include <algorithm>
#include <set>

#include "common/app_log.h"
#include "common/log_text.h"
#include "common/text.h"
#include "platform/win32_error.h"

namespace quillora::desktop {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How soon a key that could not be watched is tried again.
constexpr std::chrono::milliseconds kRewatchDelay = 2s;

// The keys are made at start; the first one that cannot be opened now means
// a hive that does not parse (or was removed).
bool hiveReadable(const std::string& path) {
    platform::RegistryKey key;
    return platform::regOpenKey(platform::RegistryHive::CurrentUser, utf8ToWide(path),
                                platform::kKeyQueryValue, key) == platform::kErrorSuccess;
}

std::optional<std::chrono::milliseconds> timeoutUntil(std::optional<Clock::time_point> deadline) {
    if (!deadline) return std::nullopt;
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()), 0ms);
}

}  // namespace

DesktopService::DesktopService(XConnection& connection, std::vector<Duty*> duties,
                               platform::StopSignals* stop)
    : connection_(connection), duties_(std::move(duties)), stop_(stop) {
    std::set<std::string_view> paths;
    for (const Duty* duty : duties_) {
        for (std::string_view path : duty->watchedKeys()) {
            if (!paths.insert(path).second) continue;
            Watch watch;
            watch.path = std::string(path);
            watch.changed = std::make_unique<platform::WaitableEvent>(
                platform::WaitableEvent::ResetMode::Manual);
            watches_.push_back(std::move(watch));
        }
    }
}

DesktopService::~DesktopService() = default;

bool DesktopService::armWatches() {
    DCHECK_ON_THREAD(thread_);
    bool all = true;
    for (Watch& watch : watches_) {
        if (watch.armed) continue;
        // Made when missing, so that a first write to it is seen.
        platform::Win32Error error = platform::kErrorSuccess;
        if (!watch.key.isOpen()) {
            error = platform::regCreateKey(platform::RegistryHive::CurrentUser,
                                           utf8ToWide(watch.path), platform::kKeyRead, watch.key);
        }
        if (error == platform::kErrorSuccess) {
            error = platform::regNotifyChangeKeyValue(watch.key, *watch.changed);
        }
        watch.armed = error == platform::kErrorSuccess;
        if (!watch.armed) {
            // A key deleted meanwhile is made again at the next try.
            if (error == platform::kErrorKeyDeleted) platform::regCloseKey(watch.key);
            if (!watch.reported) {
                appLog(LogLevel::Error, "cannot watch \"HKCU\\{}\" (error {}); trying again",
                       watch.path, platform::toNumber(error));
            }
        } else if (watch.reported) {
            appLog(LogLevel::Info, "watching \"HKCU\\{}\" again", watch.path);
        }
        watch.reported = !watch.armed;
        all = all && watch.armed;
    }
    return all;
}

void DesktopService::run() {
    DCHECK_ON_THREAD(thread_);
    watching_ = armWatches();
    // Nothing was applied yet, so whatever the hive says is applied once:
    // the desktop may show something else.
    reread();
    // The display's events are taken before each wait (which also sends what
    // was asked of the server) and again before the duties wake, so that
    // what the server said (input above all) counts before what came with it.
    while (takeDisplayEvents()) {
        waitOnce();
        if (stopAsked() || !takeDisplayEvents()) return;
        for (Duty* duty : duties_) duty->wake();
    }
}

bool DesktopService::takeDisplayEvents() {
    DCHECK_ON_THREAD(thread_);
    switch (connection_.takeEvents()) {
        case XConnection::Events::Gone:
            appLog(LogLevel::Info, "display {} is gone; ending", logText(connection_.name()));
            return false;
        case XConnection::Events::ScreenChanged:
            appLog(LogLevel::Info, "the monitors changed");
            for (Duty* duty : duties_) duty->screenChanged();
            break;
        case XConnection::Events::Nothing:
            break;
    }
    return true;
}

bool DesktopService::stopAsked() {
    DCHECK_ON_THREAD(thread_);
    if (stop_ == nullptr) return false;
    const std::optional<int> number = stop_->take();
    if (!number) return false;
    const char* name = sigabbrev_np(*number);
    appLog(LogLevel::Info, "SIG{} came; ending", name != nullptr ? name : "?");
    return true;
}

void DesktopService::waitOnce() {
    DCHECK_ON_THREAD(thread_);
    Waits waits;
    for (Duty* duty : duties_) duty->addWaits(waits);
    // The duties' events first, then the watches': the result's index says
    // which list it falls in.
    const std::size_t dutyEvents = waits.events.size();
    std::vector<Watch*> armed;
    for (Watch& watch : watches_) {
        if (!watch.armed) continue;
        waits.events.push_back(watch.changed.get());
        armed.push_back(&watch);
    }
    waits.inputs.push_back({connection_.descriptor(), false});
    if (stop_ != nullptr) waits.inputs.push_back({stop_->descriptor(), false});
    if (!watching_) waits.until(Clock::now() + kRewatchDelay);
    const platform::WaitResult result =
        platform::waitForAnyOrInputs(waits.events, waits.inputs, timeoutUntil(waits.deadline));
    switch (result.outcome) {
        case platform::WaitResult::Outcome::Failed:
            appLog(LogLevel::Error, "waiting for changes failed (error {}); watching again",
                   platform::toNumber(result.error));
            for (Watch& watch : watches_) watch.armed = false;
            watching_ = false;
            break;
        case platform::WaitResult::Outcome::Signalled:
            if (result.index >= dutyEvents && result.index - dutyEvents < armed.size()) {
                armed[result.index - dutyEvents]->armed = false;
                watching_ = armWatches();
                reread();
            }
            break;  // else: the X server or a duty's own; taken by them
        case platform::WaitResult::Outcome::TimedOut:
            if (!watching_) {
                watching_ = armWatches();
                if (watching_) reread();  // changes made meanwhile went unseen
            }
            break;
    }
}

void DesktopService::reread() {
    DCHECK_ON_THREAD(thread_);
    if (!watches_.empty() && !hiveReadable(watches_.front().path)) {
        if (!hiveReported_) {
            appLog(LogLevel::Error,
                   "the user hive cannot be read; the desktop stays as it is until it can");
        }
        hiveReported_ = true;
        return;
    }
    if (hiveReported_) appLog(LogLevel::Info, "the user hive can be read again");
    hiveReported_ = false;
    for (Duty* duty : duties_) duty->hiveChanged();
}

}  // namespace quillora::desktop
