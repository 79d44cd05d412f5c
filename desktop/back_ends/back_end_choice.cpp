/*
 * Picks the desktop back end from the QUILLORA_DESKTOP override, else from the first known name in
 * XDG_CURRENT_DESKTOP, else X11, and then builds it. Every kind but X11 and None comes from a
 * settings module loaded at run time through its entry point. The back end that module makes is
 * wrapped in ModuleBackEnd, which keeps the module loaded until that back end is destroyed.
 * createBackEnd logs the choice and, when the module path fails, falls back to the caller's X11
 * factory, reporting this through fellBack.
 */
#include "desktop/back_ends/back_end_choice.h"

#include <strings.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "common/app_log.h"
#include "desktop/back_ends/settings_module.h"
#include "platform/module.h"

namespace quillora::desktop {
namespace {

// A name matched without regard to case, and the choice it maps to; only the GSettings entries
// carry a layout, and the others carry null.
struct NamedChoice {
    const char* name;
    BackEndChoice choice;
};

// QUILLORA_DESKTOP's values.
constexpr std::array kOverrides{
    NamedChoice{"gnome", {BackEndKind::GSettings, &kGnomeBackground}},
    NamedChoice{"xfce", {BackEndKind::Xfconf, nullptr}},
    NamedChoice{"kde", {BackEndKind::Plasma, nullptr}},
    NamedChoice{"lxqt", {BackEndKind::Lxqt, nullptr}},
    NamedChoice{"lxde", {BackEndKind::Lxde, nullptr}},
    NamedChoice{"x11", {BackEndKind::X11, nullptr}},
    NamedChoice{"none", {BackEndKind::None, nullptr}},
};

// XDG_CURRENT_DESKTOP's names we have a back end for.
constexpr std::array kDesktops{
    NamedChoice{"GNOME", {BackEndKind::GSettings, &kGnomeBackground}},
    NamedChoice{"Unity", {BackEndKind::GSettings, &kGnomeBackground}},
    NamedChoice{"Budgie", {BackEndKind::GSettings, &kGnomeBackground}},
    NamedChoice{"Cinnamon", {BackEndKind::GSettings, &kCinnamonBackground}},
    NamedChoice{"X-Cinnamon", {BackEndKind::GSettings, &kCinnamonBackground}},
    NamedChoice{"MATE", {BackEndKind::GSettings, &kMateBackground}},
    NamedChoice{"XFCE", {BackEndKind::Xfconf, nullptr}},
    NamedChoice{"KDE", {BackEndKind::Plasma, nullptr}},
    NamedChoice{"LXQt", {BackEndKind::Lxqt, nullptr}},
    NamedChoice{"LXDE", {BackEndKind::Lxde, nullptr}},
};

template <std::size_t N>
const NamedChoice* find(const std::array<NamedChoice, N>& table, std::string_view name) {
    for (const NamedChoice& entry : table) {
        // Lengths are compared first, so a prefix such as "gnom" does not match "gnome"; the first
        // equal entry wins.
        if (name.size() == std::string_view(entry.name).size() &&
            ::strncasecmp(name.data(), entry.name, name.size()) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// The first name of the colon-separated list that we know.
BackEndChoice fromCurrentDesktop(std::string_view desktops) {
    while (!desktops.empty()) {
        const std::size_t colon = desktops.find(':');
        // For "ubuntu:GNOME", "ubuntu" is unknown and "GNOME" gives GSettings with the GNOME
        // layout; empty names between colons are skipped the same way.
        if (const NamedChoice* known = find(kDesktops, desktops.substr(0, colon))) {
            return known->choice;
        }
        if (colon == std::string_view::npos) break;
        desktops.remove_prefix(colon + 1);
    }
    // An empty list, or one with no known name, gives X11.
    return {BackEndKind::X11, nullptr};
}

std::string getVariable(const char* name) {
    const char* value = std::getenv(name);
    // Unset and empty both give the same empty string.
    return value == nullptr ? std::string() : std::string(value);
}

// A back end of the settings module, which stays loaded while it lives.
class ModuleBackEnd final : public DesktopBackEnd {
  public:
    ModuleBackEnd(platform::ModuleHandle module, DesktopBackEnd* backEnd)
        : module_(module), backEnd_(backEnd) {}
    ~ModuleBackEnd() override {
        // The reset is explicit because this body runs before member destruction, and the back end
        // must go before the module is unloaded.
        backEnd_.reset();  // its code is in the module
        platform::freeLibrary(module_);
    }
    ModuleBackEnd(const ModuleBackEnd&) = delete;
    ModuleBackEnd& operator=(const ModuleBackEnd&) = delete;

    std::string_view name() const override { return backEnd_->name(); }
    [[nodiscard]] ErrorCode show(const Wallpaper& wallpaper) override {
        return backEnd_->show(wallpaper);
    }

  private:
    const platform::ModuleHandle module_;
    std::unique_ptr<DesktopBackEnd> backEnd_;
};

std::string settingsModulePath() {
    if (std::string configured = getVariable("QUILLORA_DESKTOP_SETTINGS_MODULE");
        !configured.empty()) {
        return configured;
    }
    return platform::programFolder() + "/" + kSettingsModuleFile;
}

// The asked desktop back end from the settings module, or null with the
// reason in `whyNot`.
std::unique_ptr<DesktopBackEnd> makeDesktopBackEnd(const BackEndChoice& choice,
                                                   MonitorList monitors, std::string& whyNot) {
    const std::string path = settingsModulePath();
    const platform::ModuleHandle module = platform::loadLibrary(path);
    if (module == nullptr) {
        whyNot = "its module " + path + " cannot be loaded";
        return nullptr;
    }
    const auto make =
        reinterpret_cast<MakeSettingsBackEnd>(platform::procAddress(module, kSettingsModuleEntry));
    // The entry point gets the choice and the monitors, and it may write its own reason into
    // whyNot when it returns null.
    DesktopBackEnd* made = make != nullptr ? make({choice, std::move(monitors)}, whyNot) : nullptr;
    if (made == nullptr) {
        // Only a missing entry point overwrites whyNot; in both cases the module is freed, since
        // nothing from it is kept.
        if (make == nullptr) whyNot = path + " has no " + kSettingsModuleEntry;
        platform::freeLibrary(module);
        return nullptr;
    }
    // From here the wrapper owns both the module and the back end.
    return std::make_unique<ModuleBackEnd>(module, made);
}

const char* kindName(BackEndKind kind) {
    switch (kind) {
        case BackEndKind::GSettings:
            return "GNOME settings";
        case BackEndKind::Xfconf:
            return "XFCE settings";
        case BackEndKind::Plasma:
            return "KDE Plasma";
        case BackEndKind::Lxqt:
            return "LXQt";
        case BackEndKind::Lxde:
            return "LXDE";
        case BackEndKind::X11:
            return "X11";
        case BackEndKind::None:
            return "none";
    }
    // Reached only for a value outside the enumeration.
    return "unknown";
}

}  // namespace

DesktopEnvironment DesktopEnvironment::fromProcess() {
    return {getVariable("QUILLORA_DESKTOP"), getVariable("XDG_CURRENT_DESKTOP")};
}

BackEndChoice chooseBackEnd(const DesktopEnvironment& environment) {
    // An empty override is treated the same as none set; an unknown one is logged and ignored.
    if (!environment.quilloraDesktop.empty()) {
        if (const NamedChoice* named = find(kOverrides, environment.quilloraDesktop)) {
            return named->choice;
        }
        appLog(LogLevel::Info,
               "QUILLORA_DESKTOP={} is not one of gnome, xfce, kde, lxqt, lxde, x11, none: "
               "choosing from "
               "XDG_CURRENT_DESKTOP",
               environment.quilloraDesktop);
    }
    return fromCurrentDesktop(environment.xdgCurrentDesktop);
}

std::unique_ptr<DesktopBackEnd> createBackEnd(const DesktopEnvironment& environment,
                                              MonitorList monitors, const BackEndFactory& makeX11) {
    // This overload drops the fallback flag.
    bool fellBack = false;
    return createBackEnd(chooseBackEnd(environment), std::move(monitors), makeX11, fellBack);
}

std::unique_ptr<DesktopBackEnd> createBackEnd(const BackEndChoice& choice, MonitorList monitors,
                                              const BackEndFactory& makeX11, bool& fellBack) {
    // False on every path except the fallback below.
    fellBack = false;
    // Unlike a failed module back end, None does not fall back to X11.
    if (choice.kind == BackEndKind::None) {
        appLog(LogLevel::Info, "QUILLORA_DESKTOP=none: the wallpaper is only logged, not shown");
        return nullptr;
    }
    // X11 needs no module, and an empty factory gives null.
    if (choice.kind == BackEndKind::X11) return makeX11 ? makeX11() : nullptr;
    std::string whyNot;
    if (auto backEnd = makeDesktopBackEnd(choice, std::move(monitors), whyNot)) {
        // The layout's schema id is named only when the choice has a layout.
        appLog(LogLevel::Info, "Desktop back end: {}{}{}", backEnd->name(),
               choice.layout != nullptr ? " with " : "",
               choice.layout != nullptr ? choice.layout->schemaId : "");
        return backEnd;
    }
    appLog(LogLevel::Info, "The {} back end is not available ({}): using the X11 back end",
           kindName(choice.kind), whyNot);
    // Set even when the factory is empty and null is returned.
    fellBack = true;
    return makeX11 ? makeX11() : nullptr;
}

std::unique_ptr<DesktopBackEnd> createDesktopBackEnd(const BackEndChoice& choice,
                                                     MonitorList monitors, std::string& whyNot) {
    // The module path alone, with no fallback and no logging.
    return makeDesktopBackEnd(choice, std::move(monitors), whyNot);
}

const char* desktopServiceName(BackEndKind kind) {
    switch (kind) {
        // Only Xfconf and Plasma name a bus service.
        case BackEndKind::Xfconf:
            return "org.xfce.Xfconf";
        case BackEndKind::Plasma:
            return "org.kde.plasmashell";
        // Their back ends are commands or files, not a bus service: there
        // is nothing to wait for.
        case BackEndKind::GSettings:
        case BackEndKind::Lxqt:
        case BackEndKind::Lxde:
        case BackEndKind::X11:
        case BackEndKind::None:
            break;
    }
    return nullptr;
}

// Gives the same names that the log lines use.
const char* backEndKindName(BackEndKind kind) { return kindName(kind); }

}  // namespace quillora::desktop
