// Fuzzes what a page controls on the filesystem host: the "Range" value and
// the file path. A range must come out as the file store expects it, and a
// path that resolves must stay below the store's folder.
//
// Input: the Range value, a newline, then the relative path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "browser/local/byte_range.h"
#include "browser/local/file_store.h"

namespace {

using namespace quillora;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void checkRange(std::string_view value, std::uint32_t size) {
    const ByteRange range = parseRangeHeader(value, size);
    check(range.end >= 0 && range.end <= INT32_MAX);
    check(range.start >= -1 || (range.end == 0 && value.find("=-") != std::string_view::npos));
    // Only a suffix counted back from the size of a missing file (all ones)
    // lies beyond 32 signed bits; the store reports the file missing first.
    check(range.start <= std::max<std::int64_t>(INT32_MAX, size));
    if (size <= INT32_MAX) check(range.start <= INT32_MAX);
    if (!value.starts_with("bytes=")) check(range.start == -1 && range.end == 0);
}

void checkPath(const std::string& relative) {
    static const FileStore store;
    std::string root;
    if (store.rootPath(root) != ErrorCode::kSuccess) return;
    std::string full;
    if (store.resolvePath(relative, full) != ErrorCode::kSuccess) return;
    check(full.starts_with(root + "/") || full == root);
    check(full.find('\0') == std::string::npos);
    check(full.find('\\') == std::string::npos);
    // However the system reads the dots and slashes, it stays inside.
    const std::string normal = std::filesystem::path(full).lexically_normal().string();
    check(normal == root || normal.starts_with(root + "/"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string_view range = input.substr(0, newline);
    for (const std::uint32_t fileSize : {0u, 1000u, 0xFFFFFFFFu}) checkRange(range, fileSize);
    if (newline != std::string_view::npos) checkPath(std::string(input.substr(newline + 1)));
    return 0;
}
