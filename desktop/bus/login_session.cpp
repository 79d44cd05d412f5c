/*
 * Finds this process's session at the login manager and follows its locked state. create resolves
 * the session's object path with blocking calls. watch then subscribes to that path's Lock, Unlock
 * and PropertiesChanged signals before reading LockedHint once. Later changes go through the
 * static handlers into setLocked, which calls lockedChanged only when the value flips. lock sends
 * an asynchronous Lock call whose reply is only logged. The slots in slots_, hintQuery_ and
 * lockCall_ end their matches and pending calls when the object is destroyed.
 */
#include "desktop/bus/login_session.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/app_log.h"
#include "common/log_text.h"

namespace quillora::desktop {
namespace {

constexpr const char* kName = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// The object path the manager's `member` answers with, or empty with the
// error in `whyNot`.
template <typename... Arguments>
std::string sessionPath(sd_bus* bus, const char* member, std::string& whyNot, const char* signature,
                        Arguments... arguments) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const char* path = nullptr;
    std::string found;
    // `signature` and `arguments` pass straight through: GetSession takes the session id as "s",
    // and GetSessionByPID takes the pid as "u".
    const int called = sd_bus_call_method(bus, kName, kManagerPath, kManager, member, &error,
                                          &reply, signature, arguments...);
    if (called < 0) {
        whyNot = std::string(member) + ": " + describeBusError(error, called);
    } else if (sd_bus_message_read(reply, "o", &path) < 0) {
        whyNot = std::string(member) + " gave no session";
    } else {
        // Copied before the reply is unreferenced, because a string read from an sd-bus message
        // points into that message.
        found = path;
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return found;
}

// The LockedHint in a Properties.Get reply (a variant).
bool readHint(sd_bus_message* message, bool& hint) {
    // Reading "v" with "b" enters the variant and reads its boolean in one step. An error reply or
    // any other contained type leaves `hint` untouched and returns false.
    int value = 0;
    if (sd_bus_message_is_method_error(message, nullptr) ||
        sd_bus_message_read(message, "v", "b", &value) < 0) {
        return false;
    }
    hint = value != 0;
    return true;
}

}  // namespace

std::unique_ptr<LoginSession> LoginSession::create(sd_bus* system, Callbacks callbacks,
                                                   std::string& whyNot) {
    std::string path;
    std::string byId;
    const char* id = std::getenv("XDG_SESSION_ID");
    // An empty XDG_SESSION_ID is treated as unset. If this lookup fails, its reason stays in byId
    // for the combined message below.
    if (id != nullptr && *id != '\0') path = sessionPath(system, "GetSession", byId, "s", id);
    if (path.empty()) {
        std::string byPid;
        // Falls back to the session the login manager assigns this process. If both lookups fail,
        // whyNot holds both reasons, as in "no login session (GetSession: ...; GetSessionByPID:
        // ...)".
        path = sessionPath(system, "GetSessionByPID", byPid, "u",
                           static_cast<std::uint32_t>(::getpid()));
        if (path.empty()) {
            whyNot = "no login session (" + (byId.empty() ? "" : byId + "; ") + byPid + ")";
            return nullptr;
        }
    }
    // Built with new because the constructor is private.
    std::unique_ptr<LoginSession> session(
        new LoginSession(system, std::move(callbacks), std::move(path)));
    // On failure the object is destroyed with whatever matches it had already added, and their
    // slots remove them.
    if (!session->watch(whyNot)) return nullptr;
    appLog(LogLevel::Info, "Locking through the login manager's session {}",
           logText(session->path_));
    return session;
}

LoginSession::LoginSession(sd_bus* system, Callbacks callbacks, std::string path)
    : bus_(system), callbacks_(std::move(callbacks)), path_(std::move(path)) {}

bool LoginSession::watch(std::string& whyNot) {
    DCHECK_ON_THREAD(thread_);
    struct Match {
        const char* interface;
        const char* member;
        sd_bus_message_handler_t handler;
    };
    const Match matches[] = {
        {kSession, "Lock", &onLockSignal},
        {kSession, "Unlock", &onLockSignal},
        {kProperties, "PropertiesChanged", &onPropertiesChanged},
    };
    for (const Match& match : matches) {
        sd_bus_slot* slot = nullptr;
        // Matching sender, path, interface and member limits delivery to this one session's
        // signals. `this` reaches the static handler as `self`.
        if (sd_bus_match_signal(bus_, &slot, kName, path_.c_str(), match.interface, match.member,
                                match.handler, this) < 0) {
            whyNot = std::string("the system bus refused to pass on ") + match.member;
            return false;
        }
        // Held until destruction, because releasing a slot removes its match.
        slots_.emplace_back(slot);
    }
    // Signals are matched first: a change after this answer is not lost.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // A failed or unreadable Get leaves locked_ false and does not fail watch. This first value is
    // written directly rather than through setLocked, so lockedChanged is not called for it.
    if (sd_bus_call_method(bus_, kName, path_.c_str(), kProperties, "Get", &error, &reply, "ss",
                           kSession, "LockedHint") >= 0) {
        (void)readHint(reply, locked_);
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return true;
}

ErrorCode LoginSession::lock() {
    DCHECK_ON_THREAD(thread_);
    sd_bus_slot* slot = nullptr;
    // Asynchronous, so the main thread does not wait while the login manager acts; `this` comes
    // back in onLockAnswered.
    const int sent = sd_bus_call_method_async(bus_, &slot, kName, path_.c_str(), kSession, "Lock",
                                              &onLockAnswered, this, "");
    if (sent < 0) {
        appLog(LogLevel::Warning, "Cannot ask the login manager to lock {}: {}", logText(path_),
               std::strerror(-sent));
        return ErrorCode::kFailure;
    }
    // Replacing an earlier slot cancels that call's pending reply, so only the latest request is
    // answered.
    lockCall_.reset(slot);
    appLog(LogLevel::Info, "Asked the login manager to lock {}", logText(path_));
    return ErrorCode::kSuccess;
}

bool LoginSession::locked() const {
    DCHECK_ON_THREAD(thread_);
    return locked_;
}

void LoginSession::setLocked(bool locked) {
    // Repeats are dropped. A Lock signal followed by LockedHint turning true gives a single
    // lockedChanged(true).
    if (locked == locked_) return;
    locked_ = locked;
    appLog(LogLevel::Info, "The session is {}", locked ? "locked" : "unlocked");
    if (callbacks_.lockedChanged) callbacks_.lockedChanged(locked);
}

int LoginSession::onLockSignal(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* session = static_cast<LoginSession*>(self);
    DCHECK_ON_THREAD(session->thread_);
    // Both signals share this handler. The member name decides the value, and anything other than
    // "Lock" counts as unlocked.
    session->setLocked(std::strcmp(sd_bus_message_get_member(message), "Lock") == 0);
    return 0;
}

// PropertiesChanged(interface, changed a{sv}, invalidated as): the hint's
// new value, or only its name, which we then ask for.
int LoginSession::onPropertiesChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* session = static_cast<LoginSession*>(self);
    DCHECK_ON_THREAD(session->thread_);
    const char* interface = nullptr;
    // Only changes on the Session interface matter. A malformed message is ignored by returning 0
    // at the first failed read.
    if (sd_bus_message_read(message, "s", &interface) < 0 ||
        std::strcmp(interface, kSession) != 0 ||
        sd_bus_message_enter_container(message, 'a', "{sv}") < 0) {
        return 0;
    }
    // Each dict entry holds a name and a variant. LockedHint is read, and every other variant is
    // skipped so the cursor reaches the next entry.
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* name = nullptr;
        int value = 0;
        if (sd_bus_message_read(message, "s", &name) < 0) return 0;
        if (std::strcmp(name, "LockedHint") == 0) {
            if (sd_bus_message_read(message, "v", "b", &value) < 0) return 0;
            session->setLocked(value != 0);
        } else if (sd_bus_message_skip(message, "v") < 0) {
            return 0;
        }
        if (sd_bus_message_exit_container(message) < 0) return 0;
    }
    if (sd_bus_message_exit_container(message) < 0) return 0;
    char** invalidated = nullptr;
    // read_strv allocates the array and each string, so every string is freed whatever it says.
    if (sd_bus_message_read_strv(message, &invalidated) < 0) return 0;
    bool asks = false;
    for (char** name = invalidated; name != nullptr && *name != nullptr; ++name) {
        asks = asks || std::strcmp(*name, "LockedHint") == 0;
        std::free(*name);
    }
    std::free(invalidated);
    // The signal only named the property as changed, so its value is fetched asynchronously. A new
    // query replaces, and so cancels, any that is still pending.
    if (asks) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_call_method_async(session->bus_, &slot, kName, session->path_.c_str(),
                                     kProperties, "Get", &onLockedHint, session, "ss", kSession,
                                     "LockedHint") >= 0) {
            session->hintQuery_.reset(slot);
        }
    }
    return 0;
}

int LoginSession::onLockedHint(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* session = static_cast<LoginSession*>(self);
    DCHECK_ON_THREAD(session->thread_);
    bool hint = false;
    if (readHint(message, hint)) session->setLocked(hint);
    return 0;
}

int LoginSession::onLockAnswered(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* session = static_cast<LoginSession*>(self);
    DCHECK_ON_THREAD(session->thread_);
    // Only an error reply is logged. The locked state itself is learned from signals and
    // LockedHint, never from this reply.
    const sd_bus_error* error = sd_bus_message_get_error(message);
    if (error != nullptr) {
        appLog(LogLevel::Warning, "The login manager refused to lock {}: {}",
               logText(session->path_), logText(describeBusError(*error, 0)));
    }
    return 0;
}

}  // namespace quillora::desktop
