// Whether the machine has a GPU Chromium could draw with: a DRM render node
// (renderD*) in the device folder. Without one, GL is a software rasteriser
// that only costs Chromium a GPU process and a driver's memory.
//
// No state; any thread.
#pragma once

#include <string>

namespace quillora::runtime {

inline constexpr const char* kDeviceRenderFolder = "/dev/dri";

bool hasRenderNode(const std::string& deviceFolder = kDeviceRenderFolder);

}  // namespace quillora::runtime
