/*
 * Runs update checks one at a time on a single checker thread fed by a queue of checks, each
 * marked as with or without dialogs. Each check copies the settings under the lock, stores the
 * check time, downloads the feed with libcurl, picks its newest item and compares versions. It
 * then reports a failure, says the program is up to date, or asks the install question and calls
 * the matching callback. Each running check has a CheckCancellation that cancel and bring-forward
 * calls from other threads reach through the checker's lock; a cancelled check calls no callback.
 * Checks posted before updateCheckerInit or after updateCheckerCleanup are dropped.
 */
#include "platform/update/update_checker.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <thread>

#include "platform/message_box.h"
#include "platform/registry_values.h"
#include "platform/thread_annotations.h"
#include "platform/thread_start.h"
#include "platform/update/appcast.h"

namespace quillora::platform {
namespace {

// Total time allowed for one download (CURLOPT_TIMEOUT), so a stalled server ends the check as a
// failure.
constexpr long kFetchTimeoutSeconds = 20;

// What ends one check early: the download stops at its next progress call,
// its dialogs close, and no callback follows. Shared by the checker's thread
// and the threads that cancel it or bring its question forward.
struct CheckCancellation {
    // Written by cancelling threads and read on the checker's thread by the progress callback and
    // by call(), hence atomic.
    std::atomic<bool> cancelled{false};
    DialogCancellation dialogs;
    platform::Mutex mutex;
    // The install question's dialog while it is shown; each showing has its
    // own, so closing one to show it again leaves the check running.
    std::shared_ptr<DialogCancellation> question GUARDED_BY(mutex);

    // The flag is set before the mutex is taken, so a concurrent showQuestion either made its
    // question first and sees it cancelled here, or sees the flag and makes none.
    void cancel() {
        cancelled = true;
        dialogs.cancel();
        platform::MutexLock lock(mutex);
        if (question) question->cancel();
    }

    // A new showing of the question; null once the check is cancelled.
    std::shared_ptr<DialogCancellation> showQuestion() {
        platform::MutexLock lock(mutex);
        // Reading the flag under the same mutex that cancel() takes for the question leaves no
        // showing that cancel() misses.
        question = cancelled ? nullptr : std::make_shared<DialogCancellation>();
        return question;
    }

    void endQuestion() {
        platform::MutexLock lock(mutex);
        // Cleared between showings, so bringing the question forward in that gap returns false.
        question.reset();
    }

    // Closes the question now shown, so that it is shown again; false when
    // none is.
    bool closeQuestionToShowAgain() {
        platform::MutexLock lock(mutex);
        if (!question) return false;
        // Only this showing's dialog is cancelled, not `cancelled`, so userChoosesInstall sees a
        // closed question in a live check and asks again.
        question->cancel();
        return true;
    }
};

template <typename... Args>
void logLine(spdlog::level::level_enum level, spdlog::format_string_t<Args...> format,
             Args&&... args) {
    // Lines are dropped when no logger named "app" is registered.
    if (auto logger = spdlog::get("app")) logger->log(level, format, std::forward<Args>(args)...);
}

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto& body = *static_cast<std::string*>(target);
    // Returning a count other than size * count makes libcurl fail the transfer; e.g. a 16-byte
    // chunk arriving when the body is 10 bytes short of the limit ends the check as a failure.
    if (body.size() + size * count > kMaxAppcastBytes) return 0;  // ends the transfer
    body.append(data, size * count);
    return size * count;
}

// Non-zero ends the transfer.
int stopWhenCancelled(void* cancellation, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // The pointer is the CheckCancellation given as CURLOPT_XFERINFODATA.
    return static_cast<const CheckCancellation*>(cancellation)->cancelled.load() ? 1 : 0;
}

// The feed's text, or std::nullopt with `failure` set.
std::optional<std::string> fetch(const std::string& url, const CheckCancellation& cancellation,
                                 std::string& failure) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        failure = "unsupported feed address " + url;
        return std::nullopt;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        failure = "no HTTP client";
        return std::nullopt;
    }
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Limits the first request and, below, every redirect target to HTTP and HTTPS.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kFetchTimeoutSeconds);
    // Keeps libcurl from using signals, which this multithreaded process must not receive from it.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // Without this the transfer-info callback is never called and cancelling cannot stop the
    // download.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancellation);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // Read before curl_easy_cleanup frees the handle; after redirects this is the final response's
    // code.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        failure = curl_easy_strerror(result);
        return std::nullopt;
    }
    // Only 200 counts; a 204 or 304 with an empty body is reported as a failure.
    if (status != 200) {
        failure = "the feed answered HTTP " + std::to_string(status);
        return std::nullopt;
    }
    return body;
}

// The process-wide checker: its settings, its thread and its queue of checks.
// Owns the one lock; callbacks are called without it held.
class UpdateChecker {
  public:
    static UpdateChecker& instance() {
        // Built on first use, thread-safely; its destructor stops the thread at exit.
        static UpdateChecker checker;
        return checker;
    }

    platform::Mutex mutex;
    std::string appcastUrl GUARDED_BY(mutex);
    std::string company GUARDED_BY(mutex);
    std::string application GUARDED_BY(mutex);
    std::string version GUARDED_BY(mutex);
    int intervalSeconds GUARDED_BY(mutex) = 3600;
    // Atomic so the setters need no lock and call() loads whatever callback is current.
    std::atomic<UpdateCallback> cancelled{nullptr}, found{nullptr}, failed{nullptr},
        shutdownRequest{nullptr};

    void start() {
        platform::MutexLock lock(mutex);
        // A second start while the thread runs changes nothing.
        if (thread_.joinable()) return;
        // Reset so a checker stopped by cleanup can be started again.
        stopping_ = false;
        thread_ = startThread([this] { run(); });
    }

    void postCheck(bool withDialogs) {
        {
            platform::MutexLock lock(mutex);
            // No thread, no check.
            if (!thread_.joinable()) return;
            tasks_.push_back(withDialogs);
        }
        wake_.notify_one();
    }

    // The running check's question, closed to be shown again.
    bool bringQuestionForward() {
        platform::MutexLock lock(mutex);
        // False when no check runs or its question is not shown right now.
        return running_ && running_->closeQuestionToShowAgain();
    }

    // Drops the queued checks and cancels the running one.
    void cancel() {
        platform::MutexLock lock(mutex);
        tasks_.clear();
        if (running_) running_->cancel();
    }

    void stop() {
        std::thread ending;
        {
            platform::MutexLock lock(mutex);
            stopping_ = true;
            // The thread is moved out under the lock and joined without it, because run() takes
            // the lock between checks; a second stop finds nothing to join.
            ending = std::move(thread_);
        }
        wake_.notify_one();
        // Returns only after run() has emptied the queue, so queued checks still run.
        if (ending.joinable()) ending.join();
    }

    ~UpdateChecker() { stop(); }

    // Software\<company>\<application>\Updates
    std::string settingsKey() {
        platform::MutexLock lock(mutex);
        // Takes the lock itself, so readNumber and writeNumber are called without it.
        return "Software\\" + company + "\\" + application + "\\Updates";
    }

    std::uint32_t readNumber(const char* name) {
        // A missing value reads as 0: automatic checks off, and a last check time of 0 that lets
        // the first automatic check pass the interval test.
        return readDwordValue(RegistryHive::CurrentUser, settingsKey(), name).value_or(0);
    }

    void writeNumber(const char* name, std::uint32_t value) {
        // A number not kept only makes the next start check again.
        (void)writeDwordValue(RegistryHive::CurrentUser, settingsKey(), name, value);
    }

    void check(bool withDialogs, CheckCancellation& cancellation);

  private:
    void run() {
        for (;;) {
            bool withDialogs = false;
            std::shared_ptr<CheckCancellation> cancellation;
            {
                platform::MutexLock lock(mutex);
                wake_.wait(lock.unique(), [this] {
                    mutex.assertHeld();
                    return stopping_ || !tasks_.empty();
                });
                // Stopping still drains the queue; run() returns only once it is empty.
                if (tasks_.empty()) return;  // stopping with nothing left to do
                withDialogs = tasks_.front();
                tasks_.pop_front();
                // Published under the lock for cancel() and bringQuestionForward(); the local copy
                // is what check() uses outside the lock.
                running_ = std::make_shared<CheckCancellation>();
                cancellation = running_;
            }
            check(withDialogs, *cancellation);
            platform::MutexLock lock(mutex);
            // Cleared so a later cancel does not reach a finished check.
            running_.reset();
        }
    }

    std::thread thread_ GUARDED_BY(mutex);
    std::deque<bool> tasks_ GUARDED_BY(mutex);  // queued checks: with dialogs or not
    std::shared_ptr<CheckCancellation> running_ GUARDED_BY(mutex);
    std::condition_variable wake_;
    bool stopping_ GUARDED_BY(mutex) = false;
};

// A cancelled check tells no one.
void call(const std::atomic<UpdateCallback>& callback, const CheckCancellation& cancellation) {
    // Called only on the checker's thread; a null callback means none was set.
    if (cancellation.cancelled) return;
    if (auto function = callback.load()) function();
}

bool userChoosesInstall(const std::string& application, const AppcastItem& item,
                        CheckCancellation& cancellation) {
    // Any value other than "install", such as "yes", answers later.
    if (const char* answer = std::getenv("QUILLORA_UPDATE_ANSWER")) {
        return std::string_view(answer) == "install";
    }
    const std::string text = "A new version of " + application + " is available: " + item.version +
                             (item.title.empty() ? "" : " (" + item.title + ")") +
                             ". Install it now?";
    // Asked again whenever it was closed to be brought forward, until the
    // user answers or the check is cancelled.
    while (const auto question = cancellation.showQuestion()) {
        const bool install =
            askYesNo("Software Update", text, "Install update", "Remind me later", question.get());
        // Cleared before the outcome is examined, so the question counts as not open once its
        // dialog returns.
        cancellation.endQuestion();
        // A showing that was not closed from outside carries the user's answer.
        if (!question->cancelled()) return install;
        // Closed by cancellation ends the loop; closed by bringQuestionForward shows it again.
        if (cancellation.cancelled) break;
        logLine(spdlog::level::info, "Update check: the question about {} is shown again",
                item.version);
    }
    // Reached only when cancelled; check() tests that before using the answer.
    return false;
}

void UpdateChecker::check(bool withDialogs, CheckCancellation& cancellation) {
    std::string url, current, name;
    {
        platform::MutexLock lock(mutex);
        // Copied so settings changed during the check do not affect it.
        url = appcastUrl, current = version, name = application;
    }
    // Stored before the fetch, so failed and cancelled checks also restart the interval; the time
    // is cut to 32 bits.
    writeNumber("LastCheckTime", static_cast<std::uint32_t>(std::time(nullptr)));
    std::string failure;
    const auto feed = fetch(url, cancellation, failure);
    // `failure` is set by whichever of fetch or newestAppcastItem failed.
    const auto newest = feed ? newestAppcastItem(*feed, &failure) : std::nullopt;
    if (cancellation.cancelled) {
        logLine(spdlog::level::info, "Update check cancelled");
        return;
    }
    // Both message boxes below share the check's dialog cancellation, so cancelling closes them.
    DialogCancellation* dialogs = &cancellation.dialogs;
    if (!newest) {
        logLine(spdlog::level::warn, "Update check failed: {}", failure);
        if (withDialogs) {
            showMessageBox("Software Update", "Update check failed: " + failure,
                           MessageBoxIcon::Error, dialogs);
        }
        // Called for automatic checks too, which show no dialog.
        call(failed, cancellation);
        return;
    }
    // Equal or older counts as up to date; e.g. a feed's "1.0.1028-beta" against a running
    // "1.0.1028" compares negative.
    if (compareVersions(newest->version, current) <= 0) {
        logLine(spdlog::level::info, "Update check: {} {} is the newest version", name, current);
        if (withDialogs) {
            showMessageBox("Software Update",
                           "You're up to date: " + name + " " + current + " is the newest version.",
                           MessageBoxIcon::Information, dialogs);
        }
        // Being up to date calls no callback.
        return;
    }
    logLine(spdlog::level::info, "Update check: version {} is available", newest->version);
    // Called before the question is asked, while it waits for an answer.
    call(found, cancellation);
    const bool install = userChoosesInstall(name, *newest, cancellation);
    if (cancellation.cancelled) {
        logLine(spdlog::level::info,
                "Update check: the question about {} was closed with its window", newest->version);
    } else if (install) {
        logLine(spdlog::level::info, "Update check: installing {} asks the program to end",
                newest->version);
        // The program itself must end; nothing is installed here.
        call(shutdownRequest, cancellation);
    } else {
        logLine(spdlog::level::info, "Update check: version {} postponed", newest->version);
        call(cancelled, cancellation);
    }
}

}  // namespace

// The setters lock because check() copies these fields under the same lock.
void updateCheckerSetAppcastUrl(const std::string& url) {
    auto& checker = UpdateChecker::instance();
    platform::MutexLock lock(checker.mutex);
    checker.appcastUrl = url;
}

void updateCheckerSetAppDetails(const std::string& company, const std::string& application,
                                const std::string& version) {
    auto& checker = UpdateChecker::instance();
    platform::MutexLock lock(checker.mutex);
    checker.company = company, checker.application = application, checker.version = version;
}

void updateCheckerSetUpdateCheckInterval(int seconds) {
    auto& checker = UpdateChecker::instance();
    platform::MutexLock lock(checker.mutex);
    checker.intervalSeconds = seconds;
}

void updateCheckerSetUpdateCancelledCallback(UpdateCallback c) {
    UpdateChecker::instance().cancelled = c;
}
void updateCheckerSetDidFindUpdateCallback(UpdateCallback c) {
    UpdateChecker::instance().found = c;
}
void updateCheckerSetErrorCallback(UpdateCallback c) { UpdateChecker::instance().failed = c; }
void updateCheckerSetShutdownRequestCallback(UpdateCallback c) {
    UpdateChecker::instance().shutdownRequest = c;
}

void updateCheckerInit() {
    auto& checker = UpdateChecker::instance();
    checker.start();
    // With automatic checks off, only the thread is started.
    if (updateCheckerGetAutomaticCheckForUpdates() == 0) return;
    const auto last = checker.readNumber("LastCheckTime");
    const auto now = static_cast<std::uint32_t>(std::time(nullptr));
    int interval = 0;
    {
        platform::MutexLock lock(checker.mutex);
        interval = checker.intervalSeconds;
    }
    // Unsigned arithmetic: with last = 0 the difference is about now, so a check follows; a stored
    // time 10 seconds ahead wraps to 4294967286 and also checks.
    if (now - last >= static_cast<std::uint32_t>(interval)) {
        checker.postCheck(false);
    }
}

void updateCheckerCheckUpdateWithUi() {
    auto& checker = UpdateChecker::instance();
    // Dropped when updateCheckerInit has not started the checker.
    checker.postCheck(true);
}

int updateCheckerGetAutomaticCheckForUpdates() {
    // Any stored non-zero number counts as on.
    return UpdateChecker::instance().readNumber("CheckForUpdates") != 0 ? 1 : 0;
}

void updateCheckerSetAutomaticCheckForUpdates(int on) {
    UpdateChecker::instance().writeNumber("CheckForUpdates", on != 0 ? 1 : 0);
}

void updateCheckerCancelChecks() { UpdateChecker::instance().cancel(); }

bool updateCheckerBringQuestionForward() {
    return UpdateChecker::instance().bringQuestionForward();
}

// Waits for every queued check, including one whose install question is still open, unless
// updateCheckerCancelChecks ended it first.
void updateCheckerCleanup() { UpdateChecker::instance().stop(); }

}  // namespace quillora::platform
