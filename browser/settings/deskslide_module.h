// The binding to the slideshow library, libDeskslide.so, loaded at run time.
//
// The library is loaded by the first slideshow call (beside the program
// first, then by the system's search; $QUILLORA_DESKSLIDE names another file)
// and stays loaded until the program ends. Every call finds the loaded
// library again by name and looks its export up by name, so a library
// without an export fails only that call.
//
// Any thread; the loading is done once, safely against two first calls.
#pragma once

#include <cstdint>
#include <string>

#include "common/error_code.h"

namespace quillora {

// The library's results as codes: a library that did not load gives 1, a
// missing export 2, a failing HRESULT errorFromWin32 of its low 16 bits.
// Activating the folder that already is the slideshow (S_FALSE) gives
// kSlideshowAlreadyShown.
[[nodiscard]] ErrorCode slideshowActivateWallpaper(const std::string& folder);
[[nodiscard]] ErrorCode slideshowDeactivateWallpaper();
[[nodiscard]] ErrorCode slideshowSetRotationFrequency(std::int32_t seconds);
[[nodiscard]] ErrorCode slideshowUpdateWallpaperStyle();

}  // namespace quillora
