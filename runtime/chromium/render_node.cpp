/*
 * Reports whether the given folder holds an entry whose name starts with "renderD"; a missing or
 * unreadable folder gives false.
 */
#include "runtime/chromium/render_node.h"

#include <filesystem>
#include <system_error>

namespace quillora::runtime {

bool hasRenderNode(const std::string& deviceFolder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(deviceFolder, error)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace quillora::runtime
