/*
 * Lists a folder's entries and keeps those whose names end in .jpg, each joined to the folder
 * path.
 */
#include "assistant/image_list.h"

#include <iostream>

#include "common/text.h"
#include "platform/file_system.h"
#include "platform/win32_error.h"

namespace quillora::assistant {
namespace {

bool endsWithJpg(const std::string& name) {
    if (name.size() < 4) return false;
    std::string suffix = name.substr(name.size() - 4);
    // Lowercases ASCII letters only, so "PHOTO.JPG" matches; names shorter than four bytes were
    // already rejected.
    for (char& c : suffix) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return suffix == ".jpg";
}

}  // namespace

std::vector<std::u16string> listImages(const std::u16string& folder) {
    const std::string narrow = wideToUtf8(folder);
    std::vector<std::string> names;
    // An empty folder text is treated like a folder that cannot be listed.
    if (folder.empty() || platform::listFolder(narrow, names) != platform::kErrorSuccess) {
        std::cout << -1 << "\n"
                  << "Invalid handle " << narrow << "\n"
                  << std::flush;
        return {};
    }
    std::vector<std::u16string> images;
    for (const std::string& name : names) {
        if (endsWithJpg(name)) images.push_back(folder + u"/" + utf8ToWide(name));
    }
    return images;
}

}  // namespace quillora::assistant
