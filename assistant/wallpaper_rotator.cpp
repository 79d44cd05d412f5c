// The settings half of WallpaperRotator: the key, the three values and the
// watcher thread. The rotation half is in wallpaper_rotation.cpp.
#include <poll.h>
#include <sys/eventfd.h>

#include <array>
#include <cstdlib>
#include <stdexcept>

#include "assistant/assistant_tray.h"
#include "assistant/image_list.h"
#include "assistant/wake_signal.h"
#include "assistant/wallpaper_rotator.h"
#include "common/data_folder.h"
#include "common/processes.h"
#include "common/text.h"
#include "platform/thread_start.h"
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

std::uint32_t intervalMsFromSeconds(std::uint32_t seconds) {
    const std::uint32_t product = seconds * 1000u;  // wraps, as the stored rule says
    if (product > kMaxIntervalMs) return kMaxIntervalMs;
    if (product < kMinIntervalMs) return kMinIntervalMs;
    return product;
}

WallpaperRotator::WallpaperRotator(std::shared_ptr<AssistantTray> tray) : tray_(std::move(tray)) {
    const std::u16string path = utf8ToWide(AssistantKey);
    if (reg::regOpenKey(reg::RegistryHive::CurrentUser, path, kKeyAccess, key_) !=
            reg::kErrorSuccess &&
        reg::regCreateKey(reg::RegistryHive::CurrentUser, path, kKeyAccess, key_) !=
            reg::kErrorSuccess) {
        throw std::runtime_error("unable to create registry under current user");
    }
}

WallpaperRotator::~WallpaperRotator() { shutdown(); }

bool WallpaperRotator::queryNumber(std::u16string_view name, std::uint32_t& out) const {
    std::array<std::byte, 4> buffer{};
    std::uint32_t size = buffer.size();
    if (reg::regQueryValue(key_, name, nullptr, buffer.data(), &size) != reg::kErrorSuccess) {
        return false;
    }
    out = static_cast<std::uint32_t>(reg::regNumberFromData(buffer));
    return true;
}

std::u16string WallpaperRotator::queryFolder() const {
    std::array<std::byte, kFolderBufferBytes + 2> buffer{};  // 2 spare bytes: always terminated
    std::uint32_t size = kFolderBufferBytes;
    if (reg::regQueryValue(key_, kImageFolder, nullptr, buffer.data(), &size) !=
        reg::kErrorSuccess) {
        return defaultImageFolder();
    }
    const std::u16string units = reg::regSzUnits(buffer);
    return units.substr(0, units.find(u'\0'));
}

bool WallpaperRotator::writeNumber(std::u16string_view name, std::uint32_t value) const {
    const auto data = reg::regDwordData(value);
    return reg::regSetValue(key_, name, reg::kRegDword, data.data(),
                            static_cast<std::uint32_t>(data.size())) == reg::kErrorSuccess;
}

std::u16string WallpaperRotator::imageFolder() const {
    std::lock_guard lock(folderMutex_);
    return imageFolder_;
}

void WallpaperRotator::setImageFolder(std::u16string folder) {
    std::lock_guard lock(folderMutex_);
    imageFolder_ = std::move(folder);
}

void WallpaperRotator::loadSettings() {
    std::uint32_t activation = 0;
    active_ = queryNumber(kActivation, activation) && activation != 0;
    if (!active_) return;
    const std::u16string folder = queryFolder();
    setImageFolder(folder);
    std::uint32_t seconds = 0;
    intervalMs_.store(queryNumber(kIntervalSeconds, seconds) ? intervalMsFromSeconds(seconds)
                                                             : kDefaultIntervalMs);
    deck_.replace(listImages(folder));
}

void WallpaperRotator::setInterval(std::int32_t seconds) {
    const auto value = static_cast<std::uint32_t>(seconds);
    if (!writeNumber(kIntervalSeconds, value)) tray_->notifyError(1);
    intervalMs_.store(intervalMsFromSeconds(value));
}

bool WallpaperRotator::toggleActivation() {
    const bool next = !active_.load();
    if (!writeNumber(kActivation, next ? 1 : 0)) {
        tray_->notifyError(2);
        return active_.load();
    }
    active_ = next;
    return next;
}

void WallpaperRotator::startWatcher() {
    stopWatcher_.reset(::eventfd(0, EFD_CLOEXEC));
    watcher_ = platform::startThread([this] { watch(); });
}

void WallpaperRotator::shutdown() {
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        (void)::write(stopWatcher_.get(), &one, sizeof one);
        watcher_.join();
    }
    std::lock_guard lock(stateMutex_);
    stopRotation();
    if (rotation_.joinable()) rotation_.join();  // one that ended by itself
}

// The event is armed before the settings are read, so a change that lands
// while they are being read signals it instead of being missed.
void WallpaperRotator::watch() {
    const bool rotatesItself = !isWindows8OrLater();
    for (bool first = true;; first = false) {
        reg::RegistryChangeEvent event;
        const bool armed = reg::regNotifyChangeKeyValue(key_, event) == reg::kErrorSuccess;
        loadSettings();
        if (rotatesItself) applyState();
        // Fails only once the window is gone, when nobody waits for the news.
        if (!first) (void)reg::postMessage(window_, SettingsChangedMessage, 0, 0);
        if (!armed || !waitForChange(event)) return;
    }
}

// False when the assistant is shutting down. A watch that fails ends the
// process with the error as its exit code, as a failed wait does on Windows.
bool WallpaperRotator::waitForChange(reg::RegistryChangeEvent& event) {
    for (;;) {
        pollfd fds[2] = {{stopWatcher_.get(), POLLIN, 0}, {event.pollDescriptor(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            std::_Exit(static_cast<int>(reg::toNumber(reg::lastWin32Error())));
        }
        if (fds[0].revents != 0) return false;
        if (fds[1].revents == 0) continue;
        switch (event.wait(std::chrono::milliseconds(0))) {
            case reg::RegistryChangeEvent::WaitResult::Signalled:
                return true;
            case reg::RegistryChangeEvent::WaitResult::TimedOut:
                continue;
            case reg::RegistryChangeEvent::WaitResult::Failed:
                std::_Exit(static_cast<int>(reg::kErrorGenFailure));
        }
    }
}

}  // namespace quillora::assistant
