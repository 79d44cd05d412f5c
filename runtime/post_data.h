// The upload data of a request: an ordered list of elements, each holding
// bytes, naming a file, or empty, as the browser hands them over.
//
// Built by the runtime on its IO thread before the request reaches a
// resource handler, then only read; owned by the request (shared_ptr).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillora::runtime {

enum PostDataElementType {
    PDE_TYPE_EMPTY = 0,
    PDE_TYPE_BYTES,
    PDE_TYPE_FILE,
};

class PostDataElement {
  public:
    static std::shared_ptr<PostDataElement> Create();

    void SetToEmpty();
    void SetToFile(const std::string& fileName);
    void SetToBytes(std::size_t size, const void* bytes);
    // Takes the bytes over without a copy.
    void SetToBytes(std::string bytes);

    PostDataElementType GetType() const { return type_; }
    // The file name of a file element; empty for the other types.
    std::string GetFile() const { return file_; }
    // The byte count of a bytes element; 0 for the other types.
    std::size_t GetBytesCount() const { return bytes_.size(); }
    // Copies up to `size` bytes into `bytes`; answers how many were copied.
    std::size_t GetBytes(std::size_t size, void* bytes) const;

  private:
    PostDataElementType type_ = PDE_TYPE_EMPTY;
    std::string file_;
    std::string bytes_;
};

class PostData {
  public:
    using ElementVector = std::vector<std::shared_ptr<PostDataElement>>;

    static std::shared_ptr<PostData> Create();

    std::size_t GetElementCount() const { return elements_.size(); }
    // Replaces `elements` by the elements in upload order.
    void GetElements(ElementVector& elements) const { elements = elements_; }
    bool AddElement(std::shared_ptr<PostDataElement> element);
    void RemoveElements() { elements_.clear(); }

  private:
    ElementVector elements_;
};

}  // namespace quillora::runtime
