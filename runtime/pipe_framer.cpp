#include "runtime/pipe_framer.h"

namespace quillora::runtime {

std::vector<std::string> PipeFramer::feed(std::string_view bytes) {
    // Search only the new bytes: the kept part holds no NUL.
    std::size_t searchFrom = buffer_.size();
    buffer_.append(bytes);
    std::vector<std::string> messages;
    for (auto end = buffer_.find('\0', searchFrom); end != std::string::npos;
         end = buffer_.find('\0', end + 1)) {
        messages.emplace_back(buffer_, consumed_, end - consumed_);
        consumed_ = end + 1;
    }
    // Compact once the consumed part dominates, so a large message that
    // arrives in many pieces is copied a bounded number of times.
    if (consumed_ > 0 && consumed_ * 2 >= buffer_.size()) {
        buffer_.erase(0, consumed_);
        consumed_ = 0;
    }
    return messages;
}

std::string PipeFramer::frame(std::string_view message) {
    std::string framed;
    framed.reserve(message.size() + 1);
    framed.append(message);
    framed.push_back('\0');
    return framed;
}

}  // namespace quillora::runtime
