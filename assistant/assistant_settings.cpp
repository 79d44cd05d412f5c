/*
 * Keeps the assistant's rotation settings in one registry key under the current user and mirrors
 * them in three lock-guarded fields. The constructor opens or creates the key. load reads
 * Activation, ImageFolder and IntervalSeconds and, only when rotation is on, replaces the folder
 * and the interval together. The setters write the registry first and change the fields after.
 * Registry calls and tray notices happen outside the lock, which is taken only to copy fields in
 * or out.
 */
#include "assistant/assistant_settings.h"

#include <array>
#include <stdexcept>

#include "assistant/assistant_tray.h"
#include "common/data_folder.h"
#include "common/processes.h"
#include "common/text.h"
#include "platform/win32_error.h"

namespace quillora::assistant {
namespace {

namespace reg = platform;

constexpr std::u16string_view kActivation = u"Activation";
constexpr std::u16string_view kImageFolder = u"ImageFolder";
constexpr std::u16string_view kIntervalSeconds = u"IntervalSeconds";
constexpr std::uint32_t kKeyAccess = reg::kKeyRead | reg::kKeySetValue | reg::kKeyCreateSubKey;
constexpr std::uint32_t kFolderBufferBytes = 2048;

// The user's wallpapers folder, or the empty text when the local application
// data folder cannot be found.
std::u16string defaultImageFolder() {
    std::string localAppData;
    if (localAppDataPath(localAppData) != ErrorCode::kSuccess) return {};
    return utf8ToWide(DataFolder(localAppData).wallpapersFolder());
}

}  // namespace

// Example: 90 seconds gives 90,000 ms; 30 seconds gives 30,000, raised to 60,000; 4,294,968
// seconds wraps to 704, also raised to 60,000.
std::uint32_t intervalMsFromSeconds(std::uint32_t seconds) {
    const std::uint32_t product = seconds * 1000u;  // wraps, as the stored rule says
    if (product > kMaxIntervalMs) return kMaxIntervalMs;
    if (product < kMinIntervalMs) return kMinIntervalMs;
    return product;
}

AssistantSettings::AssistantSettings(std::shared_ptr<AssistantTray> tray) : tray_(std::move(tray)) {
    const std::u16string path = utf8ToWide(AssistantKey);
    // Opening comes first so an existing key keeps its values; creating is tried only when opening
    // fails.
    if (reg::regOpenKey(reg::RegistryHive::CurrentUser, path, kKeyAccess, key_) !=
            reg::kErrorSuccess &&
        reg::regCreateKey(reg::RegistryHive::CurrentUser, path, kKeyAccess, key_) !=
            reg::kErrorSuccess) {
        throw std::runtime_error("unable to create registry under current user");
    }
}

// Writes out only on success, so a missing value leaves the caller's initial value in place.
bool AssistantSettings::queryNumber(std::u16string_view name, std::uint32_t& out) const {
    std::array<std::byte, 4> buffer{};
    std::uint32_t size = buffer.size();
    if (reg::regQueryValue(key_, name, nullptr, buffer.data(), &size) != reg::kErrorSuccess) {
        return false;
    }
    out = static_cast<std::uint32_t>(reg::regNumberFromData(buffer));
    return true;
}

std::u16string AssistantSettings::queryFolder() const {
    std::array<std::byte, kFolderBufferBytes + 2> buffer{};  // 2 spare bytes: always terminated
    std::uint32_t size = kFolderBufferBytes;
    if (reg::regQueryValue(key_, kImageFolder, nullptr, buffer.data(), &size) !=
        reg::kErrorSuccess) {
        // A missing or unreadable value falls back to the wallpapers folder, which is not written
        // back.
        return defaultImageFolder();
    }
    const std::u16string units = reg::regSzUnits(buffer);
    // The stored text may carry its own terminator; everything from the first NUL on is cut.
    return units.substr(0, units.find(u'\0'));
}

bool AssistantSettings::writeNumber(std::u16string_view name, std::uint32_t value) const {
    const auto data = reg::regDwordData(value);
    return reg::regSetValue(key_, name, reg::kRegDword, data.data(),
                            static_cast<std::uint32_t>(data.size())) == reg::kErrorSuccess;
}

std::optional<std::u16string> AssistantSettings::load() {
    std::uint32_t activation = 0;
    // A missing Activation value counts as off.
    const bool active = queryNumber(kActivation, activation) && activation != 0;
    if (!active) {
        platform::MutexLock lock(mutex_);
        active_ = false;
        return std::nullopt;
    }
    // Both reads happen before the lock is taken, so the registry is never queried while other
    // threads wait on the lock.
    std::u16string folder = queryFolder();
    std::uint32_t seconds = 0;
    // A missing IntervalSeconds gives 1,800,000 ms; a stored value goes through the same wrap and
    // clamp as setInterval.
    const std::uint32_t intervalMs = queryNumber(kIntervalSeconds, seconds)
                                         ? intervalMsFromSeconds(seconds)
                                         : kDefaultIntervalMs;
    platform::MutexLock lock(mutex_);
    active_ = true;
    imageFolder_ = folder;
    intervalMs_ = intervalMs;
    return folder;
}

void AssistantSettings::setInterval(std::int32_t seconds) {
    // A negative count becomes a large unsigned one: -1 becomes 4,294,967,295, whose product wraps
    // above the maximum and clamps to 86,400,000 ms.
    const auto value = static_cast<std::uint32_t>(seconds);
    // The raw value is stored, not the clamped one, so the next load clamps it again.
    if (!writeNumber(kIntervalSeconds, value)) tray_->notifyError(1);
    platform::MutexLock lock(mutex_);
    intervalMs_ = intervalMsFromSeconds(value);
}

bool AssistantSettings::toggleActivation() {
    const bool next = !isActive();
    if (!writeNumber(kActivation, next ? 1 : 0)) {
        tray_->notifyError(2);
        return isActive();
    }
    platform::MutexLock lock(mutex_);
    active_ = next;
    return next;
}

void AssistantSettings::deactivate() {
    if (!writeNumber(kActivation, 0)) {
        tray_->notifyError(2);
        return;
    }
    platform::MutexLock lock(mutex_);
    active_ = false;
}

bool AssistantSettings::isActive() const {
    platform::MutexLock lock(mutex_);
    return active_;
}

std::uint32_t AssistantSettings::intervalMs() const {
    platform::MutexLock lock(mutex_);
    return intervalMs_;
}

std::u16string AssistantSettings::imageFolder() const {
    platform::MutexLock lock(mutex_);
    return imageFolder_;
}

}  // namespace quillora::assistant
