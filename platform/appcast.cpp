/*
 * Picks the newest item out of an appcast's text and orders version strings. newestAppcastItem
 * walks each item block with regular expressions. It takes the version from a sparkle:version
 * attribute, or failing that from the element, plus the title and the enclosure url, and keeps
 * whichever candidate compareVersions ranks highest. compareVersions splits both strings with
 * parse into leading numbers and a trailing suffix. The regexes are function-local statics, built
 * once, and no other state is kept.
 */
#include "platform/appcast.h"

#include <cctype>
#include <regex>
#include <vector>

namespace quillora::platform {
namespace {

// Capture group 1 of the first match, so a field absent from an item reads as an empty string.
std::string firstMatch(const std::string& text, const std::regex& pattern) {
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[1].str() : std::string();
}

// "1.0.1028-beta" -> numbers {1, 0, 1028}, suffix "beta".
struct ParsedVersion {
    std::vector<unsigned long> numbers;
    std::string suffix;
};

// Reads digit runs separated by single dots and stops at the first other character. "2.1-rc" gives
// numbers {2, 1} and suffix "rc".
ParsedVersion parse(std::string_view version) {
    ParsedVersion parsed;
    std::size_t pos = 0;
    while (pos < version.size() && std::isdigit(static_cast<unsigned char>(version[pos]))) {
        unsigned long number = 0;
        while (pos < version.size() && std::isdigit(static_cast<unsigned char>(version[pos]))) {
            number = number * 10 + static_cast<unsigned long>(version[pos++] - '0');
        }
        parsed.numbers.push_back(number);
        if (pos < version.size() && version[pos] == '.') ++pos;
    }
    while (pos < version.size() && (version[pos] == '-' || version[pos] == '+')) ++pos;
    parsed.suffix = std::string(version.substr(pos));
    return parsed;
}

}  // namespace

int compareVersions(std::string_view a, std::string_view b) {
    const ParsedVersion left = parse(a), right = parse(b);
    // Missing numbers count as 0, so "1.0" and "1.0.0" compare equal when neither has a suffix.
    const std::size_t count = std::max(left.numbers.size(), right.numbers.size());
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned long x = i < left.numbers.size() ? left.numbers[i] : 0;
        const unsigned long y = i < right.numbers.size() ? right.numbers[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    if (left.suffix == right.suffix) return 0;
    if (left.suffix.empty()) return 1;  // a release is newer than its pre-releases
    if (right.suffix.empty()) return -1;
    // Suffixes compare bytewise: "alpha" is older than "beta", and "beta10" is older than "beta2".
    return left.suffix < right.suffix ? -1 : 1;
}

std::optional<AppcastItem> newestAppcastItem(std::string_view feed) {
    // The lazy match ends each item at its own closing tag rather than the last one in the feed.
    static const std::regex kItem(R"(<item\b[\s\S]*?</item>)");
    static const std::regex kVersionAttribute(R"(sparkle:version\s*=\s*"([^"]*)\")");
    static const std::regex kVersionElement(R"(<sparkle:version>\s*([^<\s]*)\s*</sparkle:version>)");
    static const std::regex kTitle(R"(<title>\s*([^<]*?)\s*</title>)");
    static const std::regex kUrl(R"(<enclosure\b[^>]*\burl\s*=\s*"([^"]*)\")");
    std::optional<AppcastItem> newest;
    const std::string text(feed);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kItem);
         it != std::sregex_iterator(); ++it) {
        const std::string item = it->str();
        AppcastItem candidate{firstMatch(item, kVersionAttribute), firstMatch(item, kTitle),
                              firstMatch(item, kUrl)};
        if (candidate.version.empty()) candidate.version = firstMatch(item, kVersionElement);
        // Items with no version in either form are skipped, so a feed without them answers
        // nullopt.
        if (candidate.version.empty()) continue;
        // Strictly greater, so among equal versions the earliest item in the feed is kept.
        if (!newest || compareVersions(candidate.version, newest->version) > 0) newest = candidate;
    }
    return newest;
}

}  // namespace quillora::platform
