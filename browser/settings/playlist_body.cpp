/*
 * Collects the asset paths of a playlist body into a list of strings, checking each entry's type
 * before it is kept.
 */
#include "browser/settings/playlist_body.h"

#include "browser/settings/request_body.h"

namespace quillora {

ErrorCode parsePlaylistBody(const Bytes& body, std::vector<std::string>& assets) {
    // Cleared first so every failure, a body that is not JSON included, leaves an empty list.
    assets.clear();
    int ignored = 0;
    const auto document = parseJsonBody(body, ignored);
    if (!document) return ErrorCode::kBadArguments;
    std::vector<const nlohmann::json*> entries;
    if (document->is_array() || document->is_object()) {
        for (const auto& entry : *document)
            entries.push_back(&entry);  // objects iterate in key order
    } else if (!document->is_null()) {
        entries.push_back(&*document);
    }
    for (const auto* entry : entries) {
        // One non-string, as in ["a", 3], empties the list already filled.
        if (!entry->is_string()) {
            assets.clear();
            return ErrorCode::kBadArguments;
        }
        assets.push_back(entry->get<std::string>());
    }
    return ErrorCode::kSuccess;
}

}  // namespace quillora
