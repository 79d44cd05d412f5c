/*
 * Implements the upload-data element and its list: each setter first clears the element through
 * SetToEmpty, so a file name and bytes never coexist, and PostData keeps its elements in the order
 * they were added.
 */
#include "runtime/post_data.h"

#include <algorithm>
#include <cstring>

namespace quillora::runtime {

std::shared_ptr<PostDataElement> PostDataElement::Create() {
    return std::make_shared<PostDataElement>();
}

void PostDataElement::SetToEmpty() {
    type_ = PDE_TYPE_EMPTY;
    file_.clear();
    bytes_.clear();
}

void PostDataElement::SetToFile(const std::string& fileName) {
    SetToEmpty();
    type_ = PDE_TYPE_FILE;
    file_ = fileName;
}

void PostDataElement::SetToBytes(std::size_t size, const void* bytes) {
    SetToEmpty();
    type_ = PDE_TYPE_BYTES;
    bytes_.assign(static_cast<const char*>(bytes), size);
}

void PostDataElement::SetToBytes(std::string bytes) {
    SetToEmpty();
    type_ = PDE_TYPE_BYTES;
    bytes_ = std::move(bytes);
}

// Copies the smaller of `size` and the stored count, so a 10-byte element read with size 4 gives
// 4, and a file or empty element gives 0 without touching `bytes`.
std::size_t PostDataElement::GetBytes(std::size_t size, void* bytes) const {
    const std::size_t count = std::min(size, bytes_.size());
    if (count > 0) std::memcpy(bytes, bytes_.data(), count);
    return count;
}

std::shared_ptr<PostData> PostData::Create() { return std::make_shared<PostData>(); }

bool PostData::AddElement(std::shared_ptr<PostDataElement> element) {
    // A null element is refused and the list stays as it was.
    if (!element) return false;
    elements_.push_back(std::move(element));
    return true;
}

}  // namespace quillora::runtime
