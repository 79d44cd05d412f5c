// The playlist operations of the settings back end: hard links to the chosen
// assets, the screensaver's playlist script, and pointing the slideshow or
// the assistant at the wallpapers.
#include "browser/settings/platform_system_settings.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "browser/core/assistant_control.h"
#include "browser/local/java_script_string.h"
#include "browser/settings/deskslide_module.h"
#include "browser/settings/playlist_entry.h"
#include "common/app_log.h"
#include "common/assistant_command.h"
#include "common/desktop_control.h"
#include "common/files.h"
#include "common/processes.h"
#include "platform/file_system.h"
#include "platform/rooted_folder.h"
#include "platform/win32_error.h"

namespace quillora {
namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kWindowWaitAttempts = 50;
constexpr std::chrono::milliseconds kWindowWaitStep{100};

// An assistant started a moment ago may not have its window yet; the
// command waits for it (a few seconds at most) instead of failing.
ErrorCode sendOnceTheWindowIsThere(std::int32_t command) {
    ErrorCode code = sendAssistantCommand(command, 0);
    for (int attempt = 0; attempt < kWindowWaitAttempts && code == ErrorCode::kNotFound;
         ++attempt) {
        std::this_thread::sleep_for(kWindowWaitStep);
        code = sendAssistantCommand(command, 0);
    }
    return code;
}

// The file store the assets come from and the folder their links go to,
// both held open: the page names the assets, so no link on their way is
// followed (a linked asset is a missing one).
class AssetLinker {
  public:
    AssetLinker(const std::string& fileStore, const std::string& links) {
        if (platform::RootedFolder::open(fileStore, store_) != platform::kErrorSuccess ||
            platform::RootedFolder::open(links, links_) != platform::kErrorSuccess) {
            store_ = {};
        }
    }
    bool link(const PlaylistEntry& entry) const {
        return store_.isOpen() &&
               store_.linkInto(entry.relative, links_, entry.fileName) == platform::kErrorSuccess;
    }

  private:
    platform::RootedFolder store_;
    platform::RootedFolder links_;
};

}  // namespace

ErrorCode PlatformSystemSettings::setScreensaverPlaylist(const std::vector<std::string>& assets) {
    DCHECK_ON_THREAD(workerThread_);
    const std::string& script = folder_.playlistScript();
    if (ErrorCode code = deleteFile(script);
        code != ErrorCode::kSuccess && code != ErrorCode::kNotFound)
        return code;
    const std::string& links = folder_.screensaverPlaylistFolder();
    if (platform::pathExists(links)) {
        if (ErrorCode code = deleteTree(links); code != ErrorCode::kSuccess) return code;
    }
    if (assets.empty()) {
        [[maybe_unused]] const ErrorCode ignored = deactivateScreensaver();
        return ErrorCode::kSuccess;
    }
    if (ErrorCode code = createDirectories(links); code != ErrorCode::kSuccess) return code;
    const AssetLinker linker(folder_.fileStoreFolder(), links);
    std::string text = std::string("PLAYLIST.custom = { assets: [") + kLineEnd;
    bool linked = false;
    for (const std::string& asset : assets) {
        const auto entry = resolvePlaylistEntry(asset, folder_.fileStoreFolder());
        if (!entry) continue;
        const std::string link = links + "/" + entry->fileName;
        if (ErrorCode code = deleteFile(link);
            code != ErrorCode::kSuccess && code != ErrorCode::kNotFound)
            continue;
        if (!linker.link(*entry)) continue;
        text += "'playlist/" + escapeJavaScriptString(entry->fileName, '\'') + "'," + kLineEnd;
        linked = true;
    }
    text += std::string("]};") + kLineEnd;
    if (!writeScript(text)) return ErrorCode::kFileNotOpened;
    return linked ? ErrorCode::kSuccess : ErrorCode::kFailure;
}

// The script is written whole, private to the user, or not at all.
bool PlatformSystemSettings::writeScript(const std::string& text) const {
    DCHECK_ON_THREAD(workerThread_);
    platform::RootedFolder webApp;
    return platform::RootedFolder::open(folder_.webAppFolder(), webApp) ==
               platform::kErrorSuccess &&
           webApp.replaceFile("playlist.js", text.data(), text.size()) == platform::kErrorSuccess;
}

ErrorCode PlatformSystemSettings::readScreensaverPlaylist(std::string& script) {
    DCHECK_ON_THREAD(workerThread_);
    if (!platform::pathExists(folder_.playlistScript())) return ErrorCode::kSuccess;
    std::ifstream in(folder_.playlistScript(), std::ios::binary);
    if (!in) return ErrorCode::kFileNotOpened;
    std::ostringstream text;
    text << in.rdbuf();
    script = text.str();
    return ErrorCode::kSuccess;
}

ErrorCode PlatformSystemSettings::listWallpapers(std::vector<std::string>& names) {
    DCHECK_ON_THREAD(workerThread_);
    return listDirectory(folder_.wallpapersFolder(), names);
}

ErrorCode PlatformSystemSettings::setWallpaperPlaylist(const std::vector<std::string>& assets) {
    DCHECK_ON_THREAD(workerThread_);
    [[maybe_unused]] ErrorCode ignored = sendAssistantCommand(StopRotation, 0);
    std::vector<std::string> present;
    ignored = listWallpapers(present);
    // Wallpapers appear in an empty folder: make them fill the screen.
    const bool fillStyle = present.empty() && !assets.empty();
    if (fillStyle && isWindows8OrLater()) ignored = slideshowUpdateWallpaperStyle();
    const std::string& wallpapers = folder_.wallpapersFolder();
    ignored = deleteTree(wallpapers);
    if (ErrorCode code = createDirectories(wallpapers); code != ErrorCode::kSuccess) return code;
    const AssetLinker linker(folder_.fileStoreFolder(), wallpapers);
    bool linked = false;
    for (const std::string& asset : assets) {
        const auto entry = resolvePlaylistEntry(asset, folder_.fileStoreFolder());
        if (entry && linker.link(*entry)) linked = true;
    }
    if (!linked && !assets.empty()) return ErrorCode::kFailure;
    if (!isWindows8OrLater()) return startAssistantRotation(assets.size(), fillStyle);
    const ErrorCode code =
        assets.empty() ? slideshowDeactivateWallpaper() : slideshowActivateWallpaper(wallpapers);
    startDesktopService();
    return code;
}

// The desktop shows what the slideshow library wrote only while
// quillora-desktop runs; the write stands whether or not it starts.
void PlatformSystemSettings::startDesktopService() {
    DCHECK_ON_THREAD(workerThread_);
    if (const ErrorCode code = ensureDesktopServiceRunning(); code != ErrorCode::kSuccess) {
        appLog(LogLevel::Warning, "quillora-desktop could not be started (error {})",
               toNumber(code));
    }
}

// Before Windows 8 the assistant rotates the wallpapers: start it, let it
// start with the session when there is something to rotate, and tell it.
// The fill style goes to it only once it runs, before the rotation sets the
// first wallpaper: sent earlier, it would be lost whenever this playlist is
// what starts the assistant, as on a user's first one.
ErrorCode PlatformSystemSettings::startAssistantRotation(std::size_t playlistSize, bool fillStyle) {
    DCHECK_ON_THREAD(workerThread_);
    [[maybe_unused]] ErrorCode ignored = launchAssistant();
    if (playlistSize > 1) ignored = setAssistantStartup(true);
    if (ErrorCode code = ensureAssistantRunning(); code != ErrorCode::kSuccess) return code;
    if (fillStyle) ignored = sendOnceTheWindowIsThere(ApplyFillStyle);
    return sendOnceTheWindowIsThere(StartRotation);
}

}  // namespace quillora
