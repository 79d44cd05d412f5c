#include "desktop/back_ends/xfconf_back_end.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

#include "common/app_log.h"
#include "desktop/back_ends/picture_file.h"

namespace quillora::desktop {
namespace {

constexpr const char* kService = "org.xfce.Xfconf";
constexpr const char* kPath = "/org/xfce/Xfconf";
constexpr const char* kInterface = "org.xfce.Xfconf";
constexpr const char* kChannel = "xfce4-desktop";
constexpr std::string_view kScreen = "/backdrop/screen0";
constexpr std::string_view kMonitorPrefix = "/backdrop/screen0/monitor";
constexpr std::string_view kWorkspacePart = "/workspace";

// xfdesktop's image-style numbers; 0 shows the colour alone.
int imageStyle(const Wallpaper& wallpaper) {
    if (wallpaper.imagePath.empty()) return 0;
    switch (wallpaper.style) {
        case WallpaperStyle::Center:
            return 1;
        case WallpaperStyle::Tile:
            return 2;
        case WallpaperStyle::Stretch:
            return 3;
        case WallpaperStyle::Fit:
            return 4;
        case WallpaperStyle::Fill:
            return 5;
        case WallpaperStyle::Span:
            return 6;
    }
    return 5;
}

// What the channel already says about screen 0's backdrops.
struct ExistingBackdrops {
    int workspaces = 1;               // one more than the highest workspace number seen
    std::set<std::string> withImage;  // backdrop folders that have a last-image
};

// Beyond what any XFCE desktop offers; a larger number in the channel is
// taken for garbage rather than a reason to write thousands of backdrops.
constexpr int kMostWorkspaces = 100;

// Reads one property name: a backdrop folder ".../monitorX/workspaceN" and
// the rest after it. False for anything else under screen 0.
bool splitBackdrop(std::string_view property, std::string_view& folder, int& workspace,
                   std::string_view& rest) {
    if (!property.starts_with(kMonitorPrefix)) return false;
    const std::size_t part = property.find(kWorkspacePart, kMonitorPrefix.size());
    if (part == std::string_view::npos) return false;
    const char* digits = property.data() + part + kWorkspacePart.size();
    const char* end = property.data() + property.size();
    int number = 0;
    const auto [after, error] = std::from_chars(digits, end, number);
    if (error != std::errc() || number < 0 || number >= kMostWorkspaces) return false;
    folder = property.substr(0, static_cast<std::size_t>(after - property.data()));
    workspace = number;
    rest = property.substr(folder.size());
    return true;
}

// The properties under /backdrop/screen0 (GetAllProperties gives a{sv}); an
// empty channel is an error reply, which leaves the defaults.
ExistingBackdrops readExisting(sd_bus* bus) {
    ExistingBackdrops existing;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const std::string base(kScreen);
    if (sd_bus_call_method(bus, kService, kPath, kInterface, "GetAllProperties", &error, &reply,
                           "ss", kChannel, base.c_str()) >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "{sv}") > 0) {
        while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
            const char* name = nullptr;
            if (sd_bus_message_read(reply, "s", &name) < 0 || sd_bus_message_skip(reply, "v") < 0) {
                break;
            }
            std::string_view folder;
            std::string_view rest;
            int workspace = 0;
            if (splitBackdrop(name, folder, workspace, rest)) {
                existing.workspaces = std::max(existing.workspaces, workspace + 1);
                if (rest == "/last-image") existing.withImage.emplace(folder);
            }
            sd_bus_message_exit_container(reply);
        }
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return existing;
}

// SetProperty(channel, property, value) with the value's signature and
// arguments as sd_bus_message_append takes them after "v".
template <typename... Value>
bool setProperty(sd_bus* bus, const std::string& property, Value... value) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int called = sd_bus_call_method(bus, kService, kPath, kInterface, "SetProperty", &error,
                                          nullptr, "ssv", kChannel, property.c_str(), value...);
    if (called < 0) {
        appLog(LogLevel::Warning, "xfconf refused {}: {}", property,
               describeBusError(error, called));
    }
    sd_bus_error_free(&error);
    return called >= 0;
}

}  // namespace

std::unique_ptr<XfconfBackEnd> XfconfBackEnd::create(MonitorList monitors, std::string& whyNot) {
    BusConnection bus = openSessionBus(whyNot);
    if (!bus) return nullptr;
    // Any call starts the daemon where the bus can; one that fails means no
    // XFCE settings on this session.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int called = sd_bus_call_method(bus.get(), kService, kPath, kInterface, "ListChannels",
                                          &error, nullptr, "");
    if (called < 0) {
        whyNot = "no xfconf daemon on the session bus (" + describeBusError(error, called) + ")";
        sd_bus_error_free(&error);
        return nullptr;
    }
    sd_bus_error_free(&error);
    return std::unique_ptr<XfconfBackEnd>(new XfconfBackEnd(std::move(bus), std::move(monitors)));
}

XfconfBackEnd::XfconfBackEnd(BusConnection bus, MonitorList monitors)
    : bus_(std::move(bus)), monitors_(std::move(monitors)) {}

std::vector<std::string> XfconfBackEnd::backdrops() {
    ExistingBackdrops existing = readExisting(bus_.get());
    std::set<std::string> folders = std::move(existing.withImage);
    const std::vector<Monitor> monitors = monitors_ ? monitors_() : std::vector<Monitor>();
    for (const Monitor& monitor : monitors) {
        for (int workspace = 0; workspace < existing.workspaces; ++workspace) {
            folders.insert(std::string(kMonitorPrefix) + monitor.name +
                           std::string(kWorkspacePart) + std::to_string(workspace));
        }
    }
    return {folders.begin(), folders.end()};
}

ErrorCode XfconfBackEnd::show(const Wallpaper& wallpaper) {
    if (const ErrorCode checked = checkPicture(wallpaper, PictureName::Text);
        checked != ErrorCode::kSuccess) {
        return checked;
    }
    const std::vector<std::string> folders = backdrops();
    dropUnsolicited(bus_.get());
    if (folders.empty()) {
        appLog(LogLevel::Warning, "xfconf: no monitor to set the wallpaper on");
        return ErrorCode::kFailure;
    }
    for (const std::string& folder : folders) {
        if (!setBackdrop(folder, wallpaper)) return ErrorCode::kFailure;
    }
    return ErrorCode::kSuccess;
}

// The picture goes last: the desktop redraws on each property, and the
// last redraw then has the new style and colour too.
bool XfconfBackEnd::setBackdrop(const std::string& backdrop, const Wallpaper& wallpaper) {
    // rgba1 is an array of four doubles, red, green, blue and alpha from 0
    // to 1; xfconf carries an array as "av", one variant per element.
    const Rgb& color = wallpaper.background;
    const bool styled =
        setProperty(bus_.get(), backdrop + "/color-style", "i", 0) &&
        setProperty(bus_.get(), backdrop + "/rgba1", "av", 4u, "d", color.red / 255.0, "d",
                    color.green / 255.0, "d", color.blue / 255.0, "d", 1.0) &&
        setProperty(bus_.get(), backdrop + "/image-style", "i", imageStyle(wallpaper));
    if (!styled) return false;
    // Without a picture the style "none" says it all; the last picture's
    // name stays for the desktop's own settings dialog.
    if (wallpaper.imagePath.empty()) return true;
    return setProperty(bus_.get(), backdrop + "/last-image", "s", wallpaper.imagePath.c_str());
}

}  // namespace quillora::desktop
