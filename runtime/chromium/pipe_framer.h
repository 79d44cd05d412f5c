// Framing of the DevTools pipe: every message is one CBOR envelope (see
// cbor_codec.h), whose header carries its length. Bytes arrive in pieces of
// any size; whole messages come out.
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
    // After bytes that cannot start a message, broken() holds and nothing
    // more comes out.
    std::vector<std::string> feed(std::string_view bytes);
    // Bytes of an unfinished message kept for the next feed.
    std::size_t pending() const { return buffer_.size() - consumed_; }
    bool broken() const { return broken_; }

  private:
    std::string buffer_;
    std::size_t consumed_ = 0;
    bool broken_ = false;
};

}  // namespace quillora::runtime
