// The byte range a "Range" header asks for, in the form the file store reads.
//
// Pure function; any thread (the filesystem worker calls it).
#pragma once

#include <cstdint>
#include <string_view>

namespace quillora {

// Values longer than this cannot be a sensible single range; they are not
// matched at all (the standard library's matcher recurses per character).
inline constexpr std::size_t kMaxRangeHeaderLength = 256;

struct ByteRange {
    // -1 when the header is not of the form bytes=N-M.
    std::int64_t start = 0;
    // 0 means up to the end of the file.
    std::int64_t end = 0;
};

// Matches the whole value against ^bytes=(\d*)-(\d*)$; N and M must fit a
// signed 32-bit integer. bytes=-N (a suffix) gives size-N and 0; a suffix
// longer than the file gives a negative start. Whatever does not match, or
// does not fit, gives start -1.
ByteRange parseRangeHeader(std::string_view value, std::uint32_t fileSize);

}  // namespace quillora
