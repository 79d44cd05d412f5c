#include "desktop/back_ends/plasma_back_end.h"

#include <nlohmann/json.hpp>

#include "common/app_log.h"
#include "desktop/back_ends/hex_color.h"
#include "desktop/back_ends/picture_file.h"

namespace quillora::desktop {
namespace {

constexpr const char* kService = "org.kde.plasmashell";
constexpr const char* kPath = "/PlasmaShell";
constexpr const char* kInterface = "org.kde.PlasmaShell";

// The image plugin's FillMode, Qt's Image.fillMode numbers.
int fillMode(WallpaperStyle style) {
    switch (style) {
        case WallpaperStyle::Stretch:
            return 0;  // Image.Stretch
        case WallpaperStyle::Fit:
            return 1;  // Image.PreserveAspectFit
        case WallpaperStyle::Fill:
            return 2;  // Image.PreserveAspectCrop
        case WallpaperStyle::Tile:
            return 3;  // Image.Tile
        case WallpaperStyle::Center:
            return 6;  // Image.Pad
        case WallpaperStyle::Span:
            // Plasma draws each screen's desktop on its own and has no mode
            // across screens: each monitor is filled instead.
            return 2;
    }
    return 2;
}

// The script's code, the same for every wallpaper: it reads the values only
// from `wallpaper`, the JSON object on the first line. Without a picture the
// plain colour plugin shows the colour. The shell's engine is an older
// ECMAScript: var and indexed loops only.
constexpr const char* kScriptBody = R"(var allDesktops = desktops();
for (var i = 0; i < allDesktops.length; i++) {
    var desktop = allDesktops[i];
    if (wallpaper.image === "") {
        desktop.wallpaperPlugin = "org.kde.color";
        desktop.currentConfigGroup = ["Wallpaper", "org.kde.color", "General"];
        desktop.writeConfig("Color", wallpaper.color);
        continue;
    }
    desktop.wallpaperPlugin = "org.kde.image";
    desktop.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    desktop.writeConfig("Image", wallpaper.image);
    desktop.writeConfig("FillMode", wallpaper.fillMode);
    desktop.writeConfig("Color", wallpaper.color);
}
)";

// The script that shows `wallpaper` on every desktop.
std::string script(const Wallpaper& wallpaper) {
    const nlohmann::json values = {
        {"image", wallpaper.imagePath.empty() ? std::string() : fileUri(wallpaper.imagePath)},
        {"fillMode", fillMode(wallpaper.style)},
        {"color", hexColor(wallpaper.background)},
    };
    // ASCII only: a line or paragraph separator inside a literal ends a
    // line in older script engines, so every non-ASCII character is a
    // \u escape. The dump never holds a raw line break either.
    return "var wallpaper = " +
           values.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ";\n" +
           kScriptBody;
}

}  // namespace

std::unique_ptr<PlasmaBackEnd> PlasmaBackEnd::create(std::string& whyNot) {
    BusConnection bus = openSessionBus(whyNot);
    if (!bus) return nullptr;
    if (!nameHasOwner(bus.get(), kService)) {
        whyNot = std::string("no Plasma shell (") + kService + ") on the session bus";
        return nullptr;
    }
    return std::unique_ptr<PlasmaBackEnd>(new PlasmaBackEnd(std::move(bus)));
}

PlasmaBackEnd::PlasmaBackEnd(BusConnection bus) : bus_(std::move(bus)) {}

ErrorCode PlasmaBackEnd::show(const Wallpaper& wallpaper) {
    if (const ErrorCode checked = checkPicture(wallpaper, PictureName::Uri);
        checked != ErrorCode::kSuccess) {
        return checked;
    }
    const std::string text = script(wallpaper);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int called = sd_bus_call_method(bus_.get(), kService, kPath, kInterface, "evaluateScript",
                                          &error, nullptr, "s", text.c_str());
    if (called < 0) {
        appLog(LogLevel::Warning, "The Plasma shell refused the wallpaper script: {}",
               describeBusError(error, called));
    }
    sd_bus_error_free(&error);
    dropUnsolicited(bus_.get());
    return called < 0 ? ErrorCode::kFailure : ErrorCode::kSuccess;
}

}  // namespace quillora::desktop
