#include "desktop/back_ends/gsettings_back_end.h"

#include <gio/gio.h>

#include "common/app_log.h"
#include "common/log_text.h"
#include "desktop/back_ends/hex_color.h"
#include "desktop/back_ends/picture_file.h"

namespace quillora::desktop {
namespace {

// The schema's own reference, released at the end of the scope.
struct SchemaDeleter {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
using Schema = std::unique_ptr<GSettingsSchema, SchemaDeleter>;

// Whether the schema has `key` as a string; every key we write is one.
bool hasStringKey(GSettingsSchema* schema, const char* key) {
    if (key == nullptr || !g_settings_schema_has_key(schema, key)) return false;
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
    const bool isString = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey),
                                               G_VARIANT_TYPE_STRING);
    g_settings_schema_key_unref(schemaKey);
    return isString;
}

// The same names in every schema of the family (GNOME's enum
// GDesktopBackgroundStyle and its copies).
const char* pictureOptions(const Wallpaper& wallpaper) {
    if (wallpaper.imagePath.empty()) return "none";
    switch (wallpaper.style) {
        case WallpaperStyle::Center:
            return "centered";
        case WallpaperStyle::Tile:
            return "wallpaper";
        case WallpaperStyle::Stretch:
            return "stretched";
        case WallpaperStyle::Fit:
            return "scaled";
        case WallpaperStyle::Fill:
            return "zoom";
        case WallpaperStyle::Span:
            return "spanned";
    }
    return "zoom";
}

// Sets a string key in the delayed batch. False when the desktop does not
// take the value: outside an enum's choices, or the key locked down.
bool setString(GSettings* settings, const char* key, const std::string& value) {
    GSettingsSchema* schema = nullptr;
    g_object_get(settings, "settings-schema", &schema, nullptr);
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
    GVariant* variant = g_variant_ref_sink(g_variant_new_string(value.c_str()));
    const bool written = g_settings_schema_key_range_check(schemaKey, variant) &&
                         g_settings_set_value(settings, key, variant);
    if (!written) appLog(LogLevel::Warning, "GSettings refused {}=\"{}\"", key, logText(value));
    g_variant_unref(variant);
    g_settings_schema_key_unref(schemaKey);
    g_settings_schema_unref(schema);
    return written;
}

}  // namespace

std::unique_ptr<GSettingsBackEnd> GSettingsBackEnd::create(const GSettingsLayout& layout,
                                                           std::string& whyNot) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    Schema schema(source == nullptr
                      ? nullptr
                      : g_settings_schema_source_lookup(source, layout.schemaId, TRUE));
    if (!schema) {
        whyNot = std::string("the GSettings schema ") + layout.schemaId + " is not installed";
        return nullptr;
    }
    for (const char* key : {layout.pictureKey, "picture-options", "primary-color"}) {
        if (!hasStringKey(schema.get(), key)) {
            whyNot = std::string("the GSettings schema ") + layout.schemaId + " has no key " + key;
            return nullptr;
        }
    }
    // Older schemas have no dark picture; one that has it shows it in dark
    // mode, so it must follow the light one.
    const bool hasDarkPicture = hasStringKey(schema.get(), layout.darkPictureKey);
    const bool hasShading = hasStringKey(schema.get(), "color-shading-type");
    GSettings* settings = g_settings_new_full(schema.get(), nullptr, nullptr);
    // The keys of one wallpaper reach the desktop as one change, so it never
    // draws the new picture with the old style.
    g_settings_delay(settings);
    return std::unique_ptr<GSettingsBackEnd>(
        new GSettingsBackEnd(layout, settings, hasDarkPicture, hasShading));
}

GSettingsBackEnd::GSettingsBackEnd(const GSettingsLayout& layout, GSettings* settings,
                                   bool hasDarkPicture, bool hasShading)
    : layout_(layout),
      settings_(settings),
      hasDarkPicture_(hasDarkPicture),
      hasShading_(hasShading) {}

GSettingsBackEnd::~GSettingsBackEnd() { g_object_unref(settings_); }

ErrorCode GSettingsBackEnd::show(const Wallpaper& wallpaper) {
    if (const ErrorCode checked =
            checkPicture(wallpaper, layout_.pictureIsUri ? PictureName::Uri : PictureName::Text);
        checked != ErrorCode::kSuccess) {
        return checked;
    }
    if (!write(wallpaper)) {
        g_settings_revert(settings_);
        return ErrorCode::kFailure;
    }
    g_settings_apply(settings_);
    // Written through to the keyfile or dconf before we report success.
    g_settings_sync();
    return ErrorCode::kSuccess;
}

bool GSettingsBackEnd::write(const Wallpaper& wallpaper) {
    // Without a picture only the options change: the desktop shows the
    // colour and keeps the last picture's name, as it does when the user
    // picks "no picture" in its own settings.
    if (!wallpaper.imagePath.empty()) {
        const std::string picture =
            layout_.pictureIsUri ? fileUri(wallpaper.imagePath) : wallpaper.imagePath;
        if (picture.empty()) return false;
        if (!setString(settings_, layout_.pictureKey, picture)) return false;
        if (hasDarkPicture_ && !setString(settings_, layout_.darkPictureKey, picture)) return false;
    }
    if (hasShading_ && !setString(settings_, "color-shading-type", "solid")) return false;
    return setString(settings_, "primary-color", hexColor(wallpaper.background)) &&
           setString(settings_, "picture-options", pictureOptions(wallpaper));
}

}  // namespace quillora::desktop
