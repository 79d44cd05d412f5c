// One entry of a playlist: an asset path relative to the file store, as the
// page sends it, checked before anything is linked.
//
// Pure function; the themes worker thread calls it.
#pragma once

#include <optional>
#include <string>

namespace quillora {

struct PlaylistEntry {
    std::string source;    // the asset below the file store
    std::string fileName;  // the text after the entry's last "/": the link's name
    std::string relative;  // the asset's path below the file store, "/" between parts
};

// The entry's source and link name; std::nullopt when the entry has no "/",
// names "." or "..", holds a ".." part or a zero byte (nothing may lead
// outside the file store or place a link outside its folder). "\" separates
// folders, as in the file store.
std::optional<PlaylistEntry> resolvePlaylistEntry(const std::string& entry,
                                                  const std::string& fileStore);

}  // namespace quillora
