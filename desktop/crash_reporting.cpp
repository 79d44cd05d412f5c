#include "desktop/crash_reporting.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "common/app_log.h"
#include "common/data_folder.h"
#include "common/desktop_control.h"
#include "common/log_text.h"
#include "common/version.h"
#include "platform/crash_reporter.h"

namespace quillora::desktop {
namespace {

// The same database and flags as the other programs' reports: filed and
// read the same way.
constexpr const char* kCrashDatabase = "quillora_public_windows";
constexpr std::uint32_t kFlags = 0x14;

// The one owner of the reporter; it disarms at process exit.
std::unique_ptr<platform::CrashReporter>& reporter() {
    static std::unique_ptr<platform::CrashReporter> owner;
    return owner;
}

// Made before any crash, so the handler only reads it.
std::string& logPath() {
    static std::string path;
    return path;
}

bool attachLog(std::uint32_t code, void*, void*) {
    if (code != platform::CrashReporter::kExceptionCallbackCode) return false;
    if (reporter() && !logPath().empty()) reporter()->sendAdditionalFile(logPath());
    return false;
}

// "std::bad_alloc" rather than the mangled "St9bad_alloc".
std::string typeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? readable.get() : type.name();
}

[[noreturn]] void logAndAbort() {
    appLog(LogLevel::Error, "{}", terminateText(std::current_exception()));
    std::abort();  // the reporter files it
}

}  // namespace

std::string terminateText(const std::exception_ptr& exception) {
    if (!exception) return "ended by std::terminate without an exception";
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& uncaught) {
        return "ended by an uncaught " + logText(typeName(typeid(uncaught))) + ": " +
               logText(uncaught.what());
    } catch (...) {
        return "ended by an uncaught exception that is no std::exception";
    }
}

void setUpCrashReporting() {
    auto& owner = reporter();
    owner = std::make_unique<platform::CrashReporter>(
        kCrashDatabase, kCrashApplication, std::string(kProgramVersion), nullptr, kFlags);
    owner->setCallback(attachLog);
    owner->setReportFolder(DataFolder::instance().path() + "/CrashReports");
    std::string folder;
    if (logFolder(folder) == ErrorCode::kSuccess) {
        logPath() = folder + std::string(kDesktopProgramName) + ".log";
    }
    std::set_terminate(logAndAbort);
}

}  // namespace quillora::desktop
