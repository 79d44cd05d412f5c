/*
 * Parses a single-range Range header with a regular expression and turns a suffix range into an
 * absolute start.
 */
#include "browser/local/byte_range.h"

#include <charconv>
#include <optional>
#include <regex>
#include <string>

namespace quillora {
namespace {

// Empty text is "absent" (0); digits that do not fit 32 bits are an error.
std::optional<std::int64_t> decimal(const std::string& digits) {
    std::int32_t value = 0;
    // Checked before parsing, because from_chars fails when there are no digits.
    if (digits.empty()) return 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

ByteRange parseRangeHeader(std::string_view value, std::uint32_t fileSize) {
    ByteRange range{-1, 0};
    if (value.size() > kMaxRangeHeaderLength) return range;
    static const std::regex pattern(R"(^bytes=(\d*)-(\d*)$)", std::regex::ECMAScript);
    const std::string text(value);
    std::smatch groups;
    if (!std::regex_match(text, groups, pattern)) return range;
    const auto first = decimal(groups[1].str());
    const auto last = decimal(groups[2].str());
    if (!first || !last) return ByteRange{-1, 0};
    // An empty first number leaves start at -1, which marks a suffix or an invalid header.
    if (groups[1].length() > 0) range.start = *first;
    range.end = *last;
    // Example, for a 1000-byte file: bytes=-100 gives 900 and 0; bytes=500- gives 500 and 0;
    // bytes=- and bytes=-0 keep start at -1.
    if (range.start < 0 && range.end > 0) {
        range.start = std::int64_t{fileSize} - range.end;
        range.end = 0;
    }
    return range;
}

}  // namespace quillora
