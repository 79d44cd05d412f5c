/*
 * Helpers the settings endpoints share for reading a request and writing its answer: the setting
 * name is cut from the path with the endpoint's own pattern, integer and JSON bodies come back as
 * optionals with the failure detail in an out-parameter, and answerText writes the body and passes
 * the status on so handlers can return it directly.
 */
#include "browser/settings/request_body.h"

#include "browser/local/route_table.h"

#include <cctype>
#include <climits>
#include <regex>

namespace quillora {

std::optional<std::string> settingNameFromPath(const std::string& pattern,
                                               const std::string& path) {
    // An over-long path is refused before the regex runs, so it counts as no match.
    if (path.size() > kMaxRoutedPathLength) return std::nullopt;
    std::smatch match;
    if (!std::regex_match(path, match, std::regex(pattern, std::regex::ECMAScript)))
        return std::nullopt;
    return match.size() > 1 && match[1].matched ? match[1].str() : std::string();
}

std::optional<std::int32_t> parseIntegerBody(const Bytes& body, std::string& failure) {
    std::size_t pos = 0;
    while (pos < body.size() && std::isspace(body[pos])) ++pos;
    bool negative = false;
    if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) negative = body[pos++] == '-';
    const std::size_t digitsStart = pos;
    long long value = 0;
    bool overflow = false;
    for (; pos < body.size() && std::isdigit(body[pos]); ++pos) {
        if (overflow) continue;  // the digits still belong to the number
        value = value * 10 + (body[pos] - '0');
        // Accumulation stops once the value passes INT_MAX + 1, the largest magnitude an int32 can
        // take when negative, so the long long cannot overflow; e.g. "-2147483648" ends at
        // 2147483648, is not flagged, and negates to INT_MIN.
        overflow = value > static_cast<long long>(INT_MAX) + 1;
    }
    // No digits after the optional sign, as in "", "  " or "-x", is the invalid case.
    if (pos == digitsStart) {
        failure = "invalid stoi argument";
        return std::nullopt;
    }
    if (negative) value = -value;
    if (overflow || value > INT_MAX || value < INT_MIN) {
        failure = "stoi argument out of range";
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

int answerBadTimeout(LocalResponse& response, const std::string& failure) {
    return answerText(response, 400, "Error code " + failure + " while parsing timeout value");
}

std::optional<nlohmann::json> parseJsonBody(const Bytes& body, int& errorNumber) {
    try {
        return nlohmann::json::parse(body.begin(), body.end());
    } catch (const nlohmann::json::exception& failure) {
        errorNumber = failure.id;
        return std::nullopt;
    }
}

int answerBadJson(LocalResponse& response, int errorNumber) {
    return answerText(response, 400,
                      "Error code " + std::to_string(errorNumber) + " while parsing json");
}

int answerText(LocalResponse& response, int status, std::string_view text) {
    setBodyText(response, text);
    return status;
}

std::string_view jsonBool(bool value) { return value ? "true" : "false"; }

}  // namespace quillora
