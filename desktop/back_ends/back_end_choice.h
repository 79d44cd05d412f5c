// Which desktop back end the service uses: the one QUILLORA_DESKTOP names
// (gnome, xfce, kde, lxqt, lxde, x11, none), else the first desktop of
// XDG_CURRENT_DESKTOP we know (GNOME, Unity, Budgie, Cinnamon, MATE: their
// GSettings schema; XFCE: xfconf; KDE: Plasma; LXQt: pcmanfm-qt; LXDE:
// pcmanfm), else the X root window.
// A desktop back end that is not available gives way to the X11 one with
// one log line, so the wallpaper still shows.
//
// Called once, at the service's start, on its main thread. The X11 back
// end comes from a factory the service passes in.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/back_ends/desktop_back_end.h"
#include "desktop/back_ends/gsettings_back_end.h"
#include "desktop/back_ends/xfconf_back_end.h"

namespace quillora::desktop {

// The two variables the choice reads; empty when unset.
struct DesktopEnvironment {
    std::string quilloraDesktop;    // QUILLORA_DESKTOP
    std::string xdgCurrentDesktop;  // XDG_CURRENT_DESKTOP, e.g. "Budgie:GNOME"

    // This process's variables.
    static DesktopEnvironment fromProcess();
};

enum class BackEndKind { GSettings, Xfconf, Plasma, Lxqt, Lxde, X11, None };

struct BackEndChoice {
    BackEndKind kind = BackEndKind::X11;
    const GSettingsLayout* layout = nullptr;  // the schema, for GSettings only

    bool operator==(const BackEndChoice&) const = default;
};

// What `environment` asks for. An unknown QUILLORA_DESKTOP is logged and
// ignored.
BackEndChoice chooseBackEnd(const DesktopEnvironment& environment);

using BackEndFactory = std::function<std::unique_ptr<DesktopBackEnd>()>;

// The back end `environment` asks for, made; the X11 one from `makeX11`
// when that is asked for or the asked one is not available. Null for
// "none" (the service then only logs), or when `makeX11` gives none.
// `monitors` is what the xfconf back end sets backdrops for.
std::unique_ptr<DesktopBackEnd> createBackEnd(const DesktopEnvironment& environment,
                                              MonitorList monitors, const BackEndFactory& makeX11);

}  // namespace quillora::desktop
