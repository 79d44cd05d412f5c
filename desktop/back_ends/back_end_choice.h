// Which desktop back end the service uses: the one QUILLORA_DESKTOP names
// (gnome, xfce, kde, lxqt, lxde, x11, none), else the first desktop of
// XDG_CURRENT_DESKTOP we know (GNOME, Unity, Budgie, Cinnamon, MATE: their
// GSettings schema; XFCE: xfconf; KDE: Plasma; LXQt: pcmanfm-qt; LXDE:
// pcmanfm), else the X root window.
// A desktop back end that is not available gives way to the X11 one with
// one log line, so the wallpaper still shows; the service then waits for
// the desktop's own service on the session bus (desktopServiceName) and
// makes the desktop back end again once it appears (createDesktopBackEnd).
//
// Called on the service's main thread: at its start, and when a desktop's
// service appears. The X11 back end comes from a factory the service
// passes in.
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
// As above for a choice already made; `fellBack` says whether the X11 back
// end (or none) stands in for the desktop back end `choice` asked for.
std::unique_ptr<DesktopBackEnd> createBackEnd(const BackEndChoice& choice, MonitorList monitors,
                                              const BackEndFactory& makeX11, bool& fellBack);

// The desktop back end `choice` names (GSettings, xfconf, Plasma), or null
// with the reason in `whyNot`; no stand-in and no log line.
std::unique_ptr<DesktopBackEnd> createDesktopBackEnd(const BackEndChoice& choice,
                                                     MonitorList monitors, std::string& whyNot);

// The session bus name of the service that the back end of `kind` talks
// to, whose arrival makes it available; null for the back ends that need
// no service (GSettings reads no bus, X11 and none need nothing).
const char* desktopServiceName(BackEndKind kind);

// The back end's name in log lines: "KDE Plasma", "X11".
const char* backEndKindName(BackEndKind kind);

}  // namespace quillora::desktop
