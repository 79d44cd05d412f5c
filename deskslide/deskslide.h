// The slideshow library's exports: plain C functions, looked up by name by
// the program that loads the library. Each opens a single-threaded apartment
// on the calling thread, creates the desktop-wallpaper object, makes its
// calls, releases the object and closes the apartment again; each returns a
// 32-bit HRESULT. The library keeps no state between calls.
//
// No exception leaves an export (a C caller could not catch it): memory that
// runs out answers E_OUTOFMEMORY, anything else unexpected E_FAIL, and the
// apartment is closed all the same.
//
// Any thread; the calls of different threads do not touch each other.
#pragma once

#include <cstdint>

#define DESKSLIDE_EXPORT extern "C" __attribute__((visibility("default")))

// Makes `folder` (NUL-terminated UTF-8) the slideshow, with shuffle on and the
// interval kept; 1 (S_FALSE) when it already is the slideshow.
DESKSLIDE_EXPORT std::int32_t ActivateWallpaper(const char* folder) noexcept;
// Switches the wallpaper off and leaves a black background.
DESKSLIDE_EXPORT std::int32_t DeactivateWallpaper() noexcept;
// Sets the slideshow interval (seconds) with shuffle on.
DESKSLIDE_EXPORT std::int32_t SetWallpaperRotationFrequency(std::int32_t seconds) noexcept;
// Makes the wallpaper fill the screen.
DESKSLIDE_EXPORT std::int32_t UpdateWallpaperStyle() noexcept;
