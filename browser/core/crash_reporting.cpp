/*
 * Owns the process's crash reporter. setUpCrashReporting makes it with the run mode's name, the
 * version and the flags, and registers crashCallback. On the exception callback code,
 * crashCallback attaches the existing runtime logs and the application log. reportRendererCrash
 * uses the same owner and does nothing before set-up.
 */
#include "browser/core/crash_reporting.h"

#include <csignal>
#include <memory>
#include <thread>

#include "browser/core/logging.h"
#include "common/data_folder.h"
#include "common/version.h"
#include "platform/crash_reporter.h"
#include "platform/thread_start.h"

namespace quillora {
namespace {

constexpr std::uint32_t kBaseFlags = 4;
constexpr std::uint32_t kAlwaysFlag = 0x10;
constexpr std::uint32_t kPlayerFlag = 0x1;

// The one owner of the reporter; it disarms at process exit.
std::unique_ptr<platform::CrashReporter>& reporter() {
    static std::unique_ptr<platform::CrashReporter> owner;
    return owner;
}

}  // namespace

const char* crashApplicationName(RunMode mode) {
    return mode == RunMode::Screensaver ? "Quillora Screensaver" : "Quillora Configurator";
}

void setUpCrashReporting(const LaunchOptions& options) {
    auto& owner = reporter();
    owner = std::make_unique<platform::CrashReporter>(
        kCrashDatabase, crashApplicationName(options.runMode), std::string(kProgramVersion),
        nullptr, kBaseFlags);
    // Each flag is ORed into what the reporter already holds: 4 | 0x10 gives 0x14, and the player
    // adds 0x1 for 0x15.
    owner->setFlags(owner->getFlags() | kAlwaysFlag);
    if (options.runMode == RunMode::Screensaver) owner->setFlags(owner->getFlags() | kPlayerFlag);
    owner->setCallback(crashCallback);
    owner->setReportFolder(DataFolder::instance().path() + "/CrashReports");
}

bool crashCallback(std::uint32_t code, void* first, void* /*second*/) {
    if (code != platform::CrashReporter::kExceptionCallbackCode) return false;
    // A null first argument is logged as code 0 instead of being read.
    const std::uint32_t exceptionCode = first != nullptr ? *static_cast<std::uint32_t*>(first) : 0;
    appLog(LogLevel::Info, "BugSplat Exception: {}", exceptionCode);
    auto& owner = reporter();
    // Without a reporter there is nowhere to attach files, so the callback returns without doing
    // so.
    if (!owner) return false;
    for (const std::string& file : runtimeLogFiles()) owner->sendAdditionalFile(file);
    std::string applicationLog;
    if (applicationLogPath(applicationLog) == ErrorCode::kSuccess) {
        owner->sendAdditionalFile(applicationLog);
    }
    return false;
}

void reportRendererCrash() {
    if (auto& owner = reporter()) owner->reportChildCrash("renderer");
}

void startCrashTestThread(std::chrono::milliseconds delay) {
    platform::startThread([delay] {
        std::this_thread::sleep_for(delay);
        // The signal is raised on the detached thread once the sleep ends; nothing joins or stops
        // that thread.
        std::raise(SIGSEGV);
    }).detach();
}

}  // namespace quillora
