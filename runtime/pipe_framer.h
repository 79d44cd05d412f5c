// Framing of the DevTools pipe: every message is one JSON text followed by a
// NUL byte. Bytes arrive in pieces of any size; whole messages come out.
//
// A value type used by the one reader of the pipe (the IO thread).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillora::runtime {

class PipeFramer {
public:
    // Adds received bytes; returns the messages they complete, in order.
    std::vector<std::string> feed(std::string_view bytes);
    // Bytes of an unfinished message kept for the next feed.
    std::size_t pending() const { return buffer_.size() - consumed_; }

    // The bytes that carry one message on the pipe.
    static std::string frame(std::string_view message);

private:
    std::string buffer_;
    std::size_t consumed_ = 0;
};

}  // namespace quillora::runtime
