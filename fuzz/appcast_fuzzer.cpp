// Fuzzes the update feed reader with what a content server (or anyone on the
// way to it) can send: whatever the text, reading it ends without a crash
// and answers either an item with a version or the reason it has none.
//
// Input: the feed's text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/update/appcast.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view feed(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto newest = quillora::platform::newestAppcastItem(feed, &problem);
    // Either an item with a version, or a reason why there is none.
    check(newest ? !newest->version.empty() && problem.empty() : !problem.empty());
    return 0;
}
