#include "runtime/chromium/pipe_framer.h"

#include "runtime/chromium/cbor_codec.h"

namespace quillora::runtime {

std::vector<std::string> PipeFramer::feed(std::string_view bytes) {
    std::vector<std::string> messages;
    if (broken_) return messages;
    buffer_.append(bytes);
    for (;;) {
        const std::string_view rest = std::string_view(buffer_).substr(consumed_);
        const std::size_t length = cbor::envelopeLength(rest);
        if (length == std::string_view::npos) {
            broken_ = true;
            break;
        }
        if (length == 0 || rest.size() < length) break;
        messages.emplace_back(rest.substr(0, length));
        consumed_ += length;
    }
    // Compact once the consumed part dominates, so a large message that
    // arrives in many pieces is copied a bounded number of times.
    if (consumed_ > 0 && consumed_ * 2 >= buffer_.size()) {
        buffer_.erase(0, consumed_);
        consumed_ = 0;
    }
    return messages;
}

}  // namespace quillora::runtime
