/*
 * Checks one asset path from the page and splits it into a link name and a store path, so neither
 * can point outside the file store or the link folder.
 */
#include "browser/settings/playlist_entry.h"

#include <algorithm>

namespace quillora {
namespace {

bool leavesItsFolder(std::string_view path) {
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::optional<PlaylistEntry> resolvePlaylistEntry(const std::string& entry,
                                                  const std::string& fileStore) {
    const auto slash = entry.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    PlaylistEntry resolved{"", entry.substr(slash + 1), ""};
    if (resolved.fileName.empty() || resolved.fileName == "." || resolved.fileName == ".." ||
        resolved.fileName.find('\\') != std::string::npos ||
        entry.find('\0') != std::string::npos || leavesItsFolder(entry)) {
        return std::nullopt;
    }
    std::string relative = entry;
    // E.g. "sea\deep/wave.jpg" gives relative "sea/deep/wave.jpg" and link name "wave.jpg".
    std::replace(relative.begin(), relative.end(), '\\', '/');
    resolved.source = fileStore + "/" + relative;
    resolved.relative = std::move(relative);
    return resolved;
}

}  // namespace quillora
