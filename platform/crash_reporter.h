// The crash reporter stand-in: armed once per process, it turns a fatal
// signal into a report folder (identity, flags, exception code, backtrace,
// copies of the attached files) below a folder its owner names, then lets the
// process die of the signal as it would have. Nothing is uploaded.
//
// Constructed and configured on the main thread before other threads exist;
// owned by one process-wide owner until exit. The callback runs inside the
// signal handler on the crashing thread. A watchdog ends the process if the
// report takes too long, so a callback that blocks (a lock held by the
// crashing code) can never hang it.
#pragma once

#include <cstdint>
#include <string>

namespace quillora::platform {

class CrashReporter {
  public:
    // Called while a report is prepared; code kExceptionCallbackCode passes a
    // pointer to the 32-bit exception code as `first`.
    using Callback = bool (*)(std::uint32_t code, void* first, void* second);
    static constexpr std::uint32_t kExceptionCallbackCode = 80;
    static constexpr std::uint32_t kAccessViolation = 0xC0000005;

    // Installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and
    // SIGTRAP. `applicationId` may be null. Only one reporter may be armed.
    CrashReporter(std::string database, std::string application, std::string version,
                  const char* applicationId, std::uint32_t flags);
    virtual ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    std::uint32_t getFlags() const;
    void setFlags(std::uint32_t flags);
    void setCallback(Callback callback);
    // Names a file to copy into the report being prepared (from the callback).
    void sendAdditionalFile(const std::string& path);
    // Where report folders go (created when a report is written).
    void setReportFolder(std::string folder);
    // Files a report for a process the program started that crashed (a
    // renderer of Chromium): the same identity, callback and attached files,
    // exception code 0 as the child's own is not known here, no backtrace of
    // ours, and "crashed: <child>". The program goes on. Not from a signal
    // handler; one thread at a time.
    void reportChildCrash(const char* child);

    // The Windows exception code of a fatal signal (SIGSEGV: 0xC0000005).
    static std::uint32_t exceptionCodeForSignal(int signal);
    // Seconds the watchdog grants a report before the process is ended.
    static constexpr unsigned kWatchdogSeconds = 5;
};

}  // namespace quillora::platform
