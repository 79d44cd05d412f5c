/*
 * Checks a new wallpaper path against the file system and stores it in the current user's hive
 * along with the background type. It also reads the path back into a caller's buffer and writes
 * the background colour as decimal "R G B" text. The setters go through writeText, which creates a
 * missing key, so a first call on a fresh hive succeeds.
 */
#include "platform/wallpaper_parameters.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_values.h"
#include "platform/utf_conversion.h"
#include "platform/win32_error.h"

namespace quillora::platform {
namespace {

constexpr std::u16string_view kDesktopKey = u"Control Panel\\Desktop";
constexpr std::u16string_view kColorsKey = u"Control Panel\\Colors";

// Creates the key when absent (opens it otherwise) and stores `text` as REG_SZ; a failure in
// either step is returned unchanged.
Win32Error writeText(std::u16string_view keyPath, std::u16string_view name,
                     std::u16string_view text) {
    RegistryKey key;
    if (const Win32Error error =
            regCreateKey(RegistryHive::CurrentUser, keyPath, kKeySetValue, key);
        error != kErrorSuccess) {
        return error;
    }
    const std::vector<std::byte> data = regSzData(text);
    return regSetValue(key, name, kRegSz, data.data(), static_cast<std::uint32_t>(data.size()));
}

Win32Error checkImageFile(std::u16string_view path) {
    // Length is checked before conversion: a path of kMaxWallpaperUnits units or more, or one the
    // strict conversion rejects, is an invalid parameter.
    const std::optional<std::string> narrow =
        path.size() < kMaxWallpaperUnits ? strictUtf16ToUtf8(path) : std::nullopt;
    if (!narrow) return kErrorInvalidParameter;
    struct stat info {};
    // Any stat failure, whatever its errno, is reported as file not found.
    if (::stat(narrow->c_str(), &info) != 0) return kErrorFileNotFound;
    return S_ISDIR(info.st_mode) ? kErrorAccessDenied : kErrorSuccess;
}

}  // namespace

Win32Error setDeskWallpaper(std::u16string_view path, std::uint32_t) {
    if (!path.empty()) {
        if (const Win32Error error = checkImageFile(path); error != kErrorSuccess) return error;
    }
    // The path is stored before the type, so if the type write fails the new path stays stored and
    // that error is returned.
    if (const Win32Error error = writeText(kDesktopKey, u"Wallpaper", path);
        error != kErrorSuccess) {
        return error;
    }
    // A single wallpaper (or none) replaces a running slideshow, as the
    // shell records it.
    return writeDwordValue(RegistryHive::CurrentUser, kBackgroundTypeKey, kBackgroundTypeName,
                           path.empty() ? kBackgroundSolidColour : kBackgroundPicture);
}

Win32Error getDeskWallpaper(char16_t* buffer, std::uint32_t units) {
    if (buffer == nullptr || units == 0) return kErrorInvalidParameter;
    // Emptied first so that each successful early return below leaves "" in the buffer.
    buffer[0] = u'\0';
    RegistryKey key;
    if (regOpenKey(RegistryHive::CurrentUser, kDesktopKey, kKeyQueryValue, key) != kErrorSuccess) {
        return kErrorSuccess;  // no wallpaper was ever set
    }
    std::vector<std::byte> data((kMaxWallpaperUnits + 1) * 2);
    auto size = static_cast<std::uint32_t>(data.size());
    std::uint32_t type = 0;
    const Win32Error error = regQueryValue(key, u"Wallpaper", &type, data.data(), &size);
    if (error == kErrorFileNotFound) return kErrorSuccess;
    if (error != kErrorSuccess) return error;
    data.resize(size);
    const std::u16string text = regSzUnits(data);
    std::size_t length = 0;
    // Copies up to a NUL, the end of the value or units - 1 units: with units 4 and "C:\a.jpg"
    // stored, the buffer gets "C:\" and a NUL.
    while (length < text.size() && length + 1 < units && text[length] != u'\0') {
        buffer[length] = text[length];
        ++length;
    }
    buffer[length] = u'\0';
    return kErrorSuccess;
}

Win32Error setSysColor(int element, std::uint32_t colorRef) {
    if (element != kColorBackground) return kErrorInvalidParameter;
    // The low byte is red: 0x00336699 gives "153 102 51"; the top byte is ignored.
    const std::string rgb = std::to_string(colorRef & 0xFF) + " " +
                            std::to_string((colorRef >> 8) & 0xFF) + " " +
                            std::to_string((colorRef >> 16) & 0xFF);
    return writeText(kColorsKey, u"Background", std::u16string(rgb.begin(), rgb.end()));
}

}  // namespace quillora::platform
