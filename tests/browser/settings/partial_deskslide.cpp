// A slideshow library that lacks one export, for the binding's tests.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t ActivateWallpaper(const char*) {
    return 0;
}
extern "C" __attribute__((visibility("default"))) std::int32_t DeactivateWallpaper() { return 0; }
extern "C" __attribute__((visibility("default"))) std::int32_t SetWallpaperRotationFrequency(
    std::int32_t) {
    return static_cast<std::int32_t>(0x80070005);  // E_ACCESSDENIED
}
