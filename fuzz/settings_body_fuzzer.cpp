// Fuzzes what a page controls on the themes host: the setting name in the
// path, the integer bodies, the JSON bodies of the playlist, wallpaper and
// assistant endpoints, and the playlist entries that become hard links.
//
// Input: the first byte picks the request (path and method); the rest is the
// body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/local/themes_host_handler.h"
#include "browser/settings/playlist_body.h"
#include "browser/settings/playlist_entry.h"
#include "browser/settings/settings_endpoints.h"

namespace {

using namespace quillora;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Accepts everything and remembers the playlist it was given.
class AcceptingSettings : public SystemSettings {
  public:
    // Filled by either playlist setter, so a POST to either playlist path can be compared with the
    // body parsed here.
    std::vector<std::string> playlist;
    bool isScreensaverActive() override { return false; }
    ErrorCode activateScreensaver() override { return ErrorCode::kSuccess; }
    ErrorCode deactivateScreensaver() override { return ErrorCode::kSuccess; }
    ErrorCode setScreensaverPlaylist(const std::vector<std::string>& assets) override {
        playlist = assets;
        return ErrorCode::kSuccess;
    }
    ErrorCode readScreensaverPlaylist(std::string&) override { return ErrorCode::kSuccess; }
    ErrorCode setWallpaperPlaylist(const std::vector<std::string>& assets) override {
        playlist = assets;
        return ErrorCode::kSuccess;
    }
    ErrorCode listWallpapers(std::vector<std::string>&) override { return ErrorCode::kSuccess; }
    ErrorCode setRotationFrequency(std::int32_t) override { return ErrorCode::kSuccess; }
    ErrorCode setAssistantStartup(bool) override { return ErrorCode::kSuccess; }
    bool isAssistantStartup() override { return true; }
    ErrorCode launchAssistant() override { return ErrorCode::kSuccess; }
    ErrorCode setScreensaverSecure(bool) override { return ErrorCode::kSuccess; }
    bool isScreensaverSecure() override { return false; }
    ErrorCode setScreensaverTimeout(std::int32_t) override { return ErrorCode::kSuccess; }
    std::int32_t getScreensaverTimeout() override { return 60; }
    ErrorCode setDisplayTimeout(std::uint32_t) override { return ErrorCode::kSuccess; }
    PowerTimeout getDisplayTimeout() override { return {}; }
    ErrorCode setLockscreenTimeout(std::uint32_t) override { return ErrorCode::kSuccess; }
    PowerTimeout getLockscreenTimeout() override { return {}; }
    bool isLaptop() override { return false; }
};

// One request the handler is sent: the method and path of a themes-host endpoint.
struct Target {
    const char* method;
    const char* path;
};

// The input's first byte picks one of these six by remainder; byte 7 gives 7 % 6 = 1, the PUT of
// the display timeout.
constexpr Target kTargets[] = {
    {"PUT", "/screensaver/settings/screensaver-timeout"},
    {"PUT", "/powersettings/settings/turn-off-displays-timeout"},
    {"POST", "/screensaver/playlist"},
    {"POST", "/wallpaper/playlist"},
    {"PUT", "/wallpaper/settings"},
    {"PUT", "/assistant/settings"},
};

// Entries that resolve are checked for what a hard link made from them needs: a source below the
// store with no .. step inside or at its end, and a file name that is one plain component.
void checkEntries(const std::vector<std::string>& assets) {
    const std::string store = "/data/RirUzuzezUrizi/filesystem";
    for (const std::string& asset : assets) {
        const auto entry = resolvePlaylistEntry(asset, store);
        if (!entry) continue;
        check(entry->source.starts_with(store + "/"));
        check(entry->source.find("/../") == std::string::npos && !entry->source.ends_with("/.."));
        check(entry->fileName.find_first_of("/\\") == std::string::npos);
        check(!entry->fileName.empty() && entry->fileName != "." && entry->fileName != "..");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Byte 0 is needed to pick the target, and an empty input has none.
    if (size == 0) return 0;
    const Target& target = kTargets[data[0] % std::size(kTargets)];
    AcceptingSettings* settings = nullptr;
    // The lambda hands the settings object away as a unique_ptr, so its address is caught as it is
    // made to read the playlist it was given afterwards.
    ThemesHostHandler handler(settingsThemesSetup([&] {
        auto made = std::make_unique<AcceptingSettings>();
        settings = made.get();
        return made;
    }));
    LocalRequest request;
    request.method = target.method;
    request.path = target.path;
    request.body.assign(data + 1, data + size);
    LocalResponse response;
    const int status = handler.handle(request, response);
    // Every target path exists, so whatever the body, only success or a bad request is allowed.
    check(status == 200 || status == 400);
    const std::string body(response.body.begin(), response.body.end());
    check(status == 200 ? body.empty() : body.starts_with("Error code ") || body.empty());

    std::vector<std::string> assets;
    // The body is parsed again here, apart from the handler, to learn what the playlist endpoints
    // should have accepted and passed on.
    const bool parsed = parsePlaylistBody(request.body, assets) == ErrorCode::kSuccess;
    // Only the POST targets are the playlist endpoints, so only for them must acceptance match
    // this parse and the settings hold exactly the parsed list.
    if (request.method == std::string("POST")) {
        check(parsed == (status == 200));
        if (parsed) check(settings->playlist == assets);
    }
    // Checked for every target, PUTs included, since any body that parses as a playlist gives more
    // inputs for the entry resolver.
    checkEntries(assets);
    return 0;
}
