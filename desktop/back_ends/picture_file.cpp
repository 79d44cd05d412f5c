#include "desktop/back_ends/picture_file.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace quillora::desktop {

bool isReadableFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    return std::ifstream(path, std::ios::binary).is_open();
}

std::string fileUri(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) return {};
    std::string result(uri);
    g_free(uri);
    return result;
}

}  // namespace quillora::desktop
