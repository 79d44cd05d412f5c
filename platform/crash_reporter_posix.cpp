/*
 * Installs one handler for the fatal signals that writes a report folder and then re-raises the
 * signal with its default action. Everything the handler reads sits in the file-level gState,
 * which the constructor and setters fill before any crash. The handler builds paths in fixed Line
 * buffers and writes through raw descriptors, so it allocates nothing. report() serves both the
 * signal path and reportChildCrash. It makes <reports>/<seconds>-<pid>, writes report.txt (plus
 * backtrace.txt for a crash of this process) and runs the callback, which may name files through
 * sendAdditionalFile. It then copies those files and last creates an empty "complete" marker.
 */
#include "platform/crash_reporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/thread_start.h"

namespace quillora::platform {
namespace {

// The constructor installs onFatalSignal for each of these, and the destructor puts each back to
// its default action.
constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
// At most 16 attachment paths are kept, each under 4096 bytes including its NUL;
// sendAdditionalFile drops longer paths and any past the sixteenth.
constexpr std::size_t kMaxAttachments = 16;
constexpr std::size_t kPathCapacity = 4096;

// Everything the handler needs lives in static storage set up before any
// crash, so the handler itself allocates nothing.
struct ReporterState {
    std::string database, application, version, applicationId;
    // These are atomic so the handler, running on whichever thread crashed, reads a whole value
    // even if a setter ran on another thread.
    std::atomic<std::uint32_t> flags{0};
    std::atomic<CrashReporter::Callback> callback{nullptr};
    std::string reportFolder;
    // Fixed arrays rather than strings, so sendAdditionalFile, called from the callback inside the
    // handler, copies a path without allocating.
    char attachments[kMaxAttachments][kPathCapacity] = {};
    // Counts every call since report() reset it, dropped ones included, so it can exceed
    // kMaxAttachments; report() clamps it before copying.
    std::atomic<std::size_t> attachmentCount{0};
    // Set by the first fatal signal and never cleared, so any later one parks in pause().
    std::atomic<bool> reporting{false};
    bool armed = false;
};

ReporterState gState;
// The handler runs here (SA_ONSTACK), so a crash caused by running out of the thread's own stack
// still has room to report.
std::array<char, AlternateSignalStack::kSize> gAlternateStack;

// A tiny writer of text into a fixed buffer, safe inside a signal handler.
class Line {
  public:
    Line& text(const char* value) {
        while (*value != '\0' && length_ + 1 < sizeof buffer_) buffer_[length_++] = *value++;
        buffer_[length_] = '\0';
        return *this;
    }
    Line& number(std::uint64_t value, unsigned base = 10) {
        char digits[24];
        std::size_t count = 0;
        // Digits come out least significant first and are written back in reverse: 255 in base 10
        // collects '5','5','2' and writes "255", and in base 16 it writes "0xff". Zero still
        // yields the single digit '0'.
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);
        if (base == 16) text("0x");
        while (count > 0 && length_ + 1 < sizeof buffer_) buffer_[length_++] = digits[--count];
        buffer_[length_] = '\0';
        return *this;
    }
    const char* c_str() const { return buffer_; }
    std::size_t size() const { return length_; }

  private:
    // The 256 extra bytes leave room for a separator, a number and a file name after a folder path
    // of up to kPathCapacity.
    char buffer_[kPathCapacity + 256] = {};
    std::size_t length_ = 0;
};

// Retries after EINTR and after short writes; any other failure drops the rest silently, as the
// handler has nowhere to report it.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put <= 0 && errno != EINTR) return;
        if (put > 0) data += put, size -= static_cast<std::size_t>(put);
    }
}

void writeField(int fd, const char* name, const char* value) {
    Line line;
    line.text(name).text(": ").text(value).text("\n");
    writeAll(fd, line.c_str(), line.size());
}

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? path : slash + 1;
}

// Copies one attachment to <folder>/<index>-<base name>, so /tmp/a/log.txt as the third attachment
// becomes 3-log.txt. The index keeps two files with the same base name apart, and O_EXCL never
// overwrites. A source that cannot be opened is skipped.
void copyInto(const char* folder, std::size_t index, const char* source) {
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    Line target;
    target.text(folder).text("/").number(index).text("-").text(baseName(source));
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    char buffer[8192];
    // When the target could not be created the loop never runs, and the source is still closed
    // below.
    for (ssize_t got; out >= 0 && (got = read(in, buffer, sizeof buffer)) > 0;) {
        writeAll(out, buffer, static_cast<std::size_t>(got));
    }
    if (out >= 0) close(out);
    close(in);
}

// Writes report.txt as "name: value" lines. Flags and the exception code are hexadecimal; the
// signal, pid and time in seconds are decimal. The "crashed" line appears only in a child's
// report.
void writeIdentity(const char* folder, int signal, std::uint32_t exceptionCode, const char* child) {
    Line path;
    path.text(folder).text("/report.txt");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    writeField(fd, "database", gState.database.c_str());
    writeField(fd, "application", gState.application.c_str());
    writeField(fd, "version", gState.version.c_str());
    writeField(fd, "applicationId", gState.applicationId.c_str());
    writeField(fd, "flags", Line().number(gState.flags.load(), 16).c_str());
    writeField(fd, "exceptionCode", Line().number(exceptionCode, 16).c_str());
    writeField(fd, "signal", Line().number(static_cast<std::uint64_t>(signal)).c_str());
    writeField(fd, "process", Line().number(static_cast<std::uint64_t>(getpid())).c_str());
    writeField(fd, "time", Line().number(static_cast<std::uint64_t>(std::time(nullptr))).c_str());
    if (child != nullptr) writeField(fd, "crashed", child);
    close(fd);
}

void writeBacktrace(const char* folder) {
    Line path;
    path.text(folder).text("/backtrace.txt");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    void* frames[64];
    // backtrace_symbols_fd writes straight to the descriptor rather than returning a malloc'd
    // array, keeping the handler free of allocation; at most 64 frames are taken.
    backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
    close(fd);
}

// Creates the folder and its missing parents.
void makeFolders(const char* path) {
    // At each '/' after the first character, mkdir is called on the prefix before it, so /a/b/c
    // makes /a, then /a/b, then /a/b/c. Failures, existing folders included, are ignored.
    Line prefix;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' && p != path) mkdir(prefix.c_str(), 0700);
        const char one[2] = {*p, '\0'};
        prefix.text(one);
    }
    mkdir(path, 0700);
}

// The report folder: <reports>/<seconds>-<pid>, the reports folder created
// when missing.
bool makeReportFolder(Line& folder) {
    // With no reports folder set, no files are written, though report() still runs the callback.
    if (gState.reportFolder.empty()) return false;
    makeFolders(gState.reportFolder.c_str());
    folder.text(gState.reportFolder.c_str())
        .text("/")
        .number(static_cast<std::uint64_t>(std::time(nullptr)))
        .text("-")
        .number(static_cast<std::uint64_t>(getpid()));
    // EEXIST is accepted: a second report by the same process within the same second reuses the
    // folder, and report.txt is rewritten.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// A report of this process's crash (`child` null) or of a child's.
void report(int signal, std::uint32_t exceptionCode, const char* child) {
    Line folder;
    const bool haveFolder = makeReportFolder(folder);
    // Only the files named for this report are attached.
    gState.attachmentCount = 0;
    if (haveFolder) {
        writeIdentity(folder.c_str(), signal, exceptionCode, child);
        if (child == nullptr) writeBacktrace(folder.c_str());
    }
    // The callback gets a pointer to report()'s own copy of the code. It runs after report.txt and
    // backtrace.txt are written and before attachments are copied, and that copy is when its
    // sendAdditionalFile calls take effect.
    if (auto callback = gState.callback.load()) {
        callback(CrashReporter::kExceptionCallbackCode, &exceptionCode, nullptr);
    }
    if (!haveFolder) return;
    // Clamped because attachmentCount also counts dropped requests.
    const std::size_t count = std::min(gState.attachmentCount.load(), kMaxAttachments);
    for (std::size_t i = 0; i < count; ++i) copyInto(folder.c_str(), i + 1, gState.attachments[i]);
    Line done;
    done.text(folder.c_str()).text("/complete");
    // The empty "complete" file is created only after every earlier step, so a folder without it
    // was cut short, for example by the watchdog.
    const int fd = open(done.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}

void onFatalSignal(int signal) {
    // One report per process: a second crashing thread waits for the first
    // to finish and end the process (or for the watchdog).
    if (gState.reporting.exchange(true)) {
        // Parks this thread without returning into the faulting code.
        for (;;) pause();
    }
    // This alarm is the watchdog: SIGALRM with its default action ends the process after
    // kWatchdogSeconds if report() hangs.
    alarm(CrashReporter::kWatchdogSeconds);
    report(signal, CrashReporter::exceptionCodeForSignal(signal), nullptr);
    // Die of the original signal, as the process would have without us: the
    // handler runs with it blocked, so unblock it after restoring the default.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // With the default action restored and the signal unblocked, raise() delivers it at once,
    // ending the process with the original signal's status.
    raise(signal);
    // Reached only if the raised signal did not end the process; the exit status follows the
    // shell's 128 + signal convention, such as 139 for SIGSEGV (11).
    _exit(128 + signal);
}

}  // namespace

// Writes gState's plain strings without any guard, so it must run before other threads exist.
// sigaltstack affects only the calling thread, so on other threads the handler runs on their own
// stacks.
CrashReporter::CrashReporter(std::string database, std::string application, std::string version,
                             const char* applicationId, std::uint32_t flags) {
    gState.database = std::move(database);
    gState.application = std::move(application);
    gState.version = std::move(version);
    gState.applicationId = applicationId != nullptr ? applicationId : "";
    gState.flags = flags;
    void* warmUp[1];
    backtrace(warmUp, 1);  // loads the unwinder now, not inside the handler
    stack_t alternate{};
    alternate.ss_sp = gAlternateStack.data();
    alternate.ss_size = gAlternateStack.size();
    sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    // SA_RESETHAND restores the default action on entry, so a fault inside the handler itself ends
    // the process instead of re-entering it.
    action.sa_flags = static_cast<int>(SA_ONSTACK | SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
    gState.armed = true;
}

// Restores the default action for every fatal signal and drops the callback; the stored identity
// and report folder remain in gState.
CrashReporter::~CrashReporter() {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int signal : kFatalSignals) sigaction(signal, &fallback, nullptr);
    gState.callback = nullptr;
    gState.armed = false;
}

std::uint32_t CrashReporter::getFlags() const { return gState.flags.load(); }

void CrashReporter::setFlags(std::uint32_t flags) { gState.flags = flags; }

void CrashReporter::setCallback(Callback callback) { gState.callback = callback; }

void CrashReporter::setReportFolder(std::string folder) { gState.reportFolder = std::move(folder); }

// Runs report() on the caller's thread with signal 0 and code 0; this does not touch `reporting`
// or the watchdog alarm.
void CrashReporter::reportChildCrash(const char* child) { report(0, 0, child); }

void CrashReporter::sendAdditionalFile(const std::string& path) {
    // fetch_add before the bounds check gives each caller a distinct slot; a refused path still
    // uses up its index.
    const std::size_t index = gState.attachmentCount.fetch_add(1);
    if (index >= kMaxAttachments || path.size() >= kPathCapacity) return;
    std::memcpy(gState.attachments[index], path.c_str(), path.size() + 1);
}

std::uint32_t CrashReporter::exceptionCodeForSignal(int signal) {
    switch (signal) {
        case SIGSEGV:
        case SIGBUS:
            return kAccessViolation;
        case SIGILL:
            return 0xC000001D;  // EXCEPTION_ILLEGAL_INSTRUCTION
        case SIGFPE:
            return 0xC0000094;  // EXCEPTION_INT_DIVIDE_BY_ZERO
        case SIGTRAP:
            return 0x80000003;  // EXCEPTION_BREAKPOINT
        default:
            return 0x40000015;  // STATUS_FATAL_APP_EXIT, what abort() raises
    }
}

}  // namespace quillora::platform
