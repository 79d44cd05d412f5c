// The GNOME family's wallpaper through GSettings: GNOME, Unity and Budgie
// read org.gnome.desktop.background, Cinnamon and MATE a schema of their
// own with the same idea and other keys. One class serves them all from a
// layout naming the schema and its keys.
//
// Made and used on the service's main thread (a GSettings object belongs to
// the thread that made it); owned by the service. Writes go out together
// and are on their way to disk (or dconf) when show() returns.
#pragma once

#include <memory>
#include <string>

#include "desktop/back_ends/desktop_back_end.h"

typedef struct _GSettings GSettings;

namespace quillora::desktop {

// Where a desktop keeps its wallpaper in GSettings.
struct GSettingsLayout {
    const char* schemaId;
    const char* pictureKey;  // a URI, or a plain path when pictureIsUri is false
    bool pictureIsUri;
    const char* darkPictureKey;  // written too where the schema has it; may be null
};

inline constexpr GSettingsLayout kGnomeBackground{"org.gnome.desktop.background", "picture-uri",
                                                  true, "picture-uri-dark"};
inline constexpr GSettingsLayout kCinnamonBackground{"org.cinnamon.desktop.background",
                                                     "picture-uri", true, nullptr};
inline constexpr GSettingsLayout kMateBackground{"org.mate.background", "picture-filename", false,
                                                 nullptr};

class GSettingsBackEnd final : public DesktopBackEnd {
  public:
    // The back end, or null with the reason in `whyNot` when the schema is
    // not installed or lacks a key the layout needs: GSettings ends the
    // process on an unknown schema, so it is looked up first.
    static std::unique_ptr<GSettingsBackEnd> create(const GSettingsLayout& layout,
                                                    std::string& whyNot);

    ~GSettingsBackEnd() override;
    GSettingsBackEnd(const GSettingsBackEnd&) = delete;
    GSettingsBackEnd& operator=(const GSettingsBackEnd&) = delete;

    const char* schemaId() const { return layout_.schemaId; }

    // DesktopBackEnd methods:
    // "gnome" for the whole family, as QUILLORA_DESKTOP names it; the
    // schema tells the desktops apart.
    std::string_view name() const override { return "gnome"; }
    [[nodiscard]] ErrorCode show(const Wallpaper& wallpaper) override;

  private:
    GSettingsBackEnd(const GSettingsLayout& layout, GSettings* settings, bool hasDarkPicture,
                     bool hasShading);
    [[nodiscard]] bool write(const Wallpaper& wallpaper);

    const GSettingsLayout layout_;
    GSettings* const settings_;  // owned; in delayed mode, so a change applies at once
    const bool hasDarkPicture_;
    const bool hasShading_;
};

}  // namespace quillora::desktop
