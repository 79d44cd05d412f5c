/*
 * ParseURL checks the scheme and characters, then peels off the fragment, the query and, after
 * "//", the authority, leaving the path; it fills a local UrlParts and copies it out only on
 * success. OriginOf builds on it.
 */
#include "runtime/url_parts.h"

#include <algorithm>

namespace quillora::runtime {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A normalised URL holds printable ASCII only; the browser escapes the rest.
bool allPrintableAscii(std::string_view url) {
    return std::all_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Refuses space, control bytes, DEL and every byte of 0x80 or above, which the unsigned
        // cast keeps from reading as negative.
        return byte > 0x20 && byte < 0x7F;
    });
}

// The scheme's length (up to the ":"), or 0 when the URL has none.
std::size_t schemeLength(std::string_view url) {
    if (url.empty() || !isAlpha(url[0])) return 0;
    for (std::size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        // "HTTP:x" gives 4; "1a:", "a b:" and "abc" with no colon give 0.
        if (c == ':') return i;
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

bool validPort(std::string_view port) {
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit)) return false;
    // At most five digits, so stoul cannot throw: "65535" passes, "65536" fails, and an empty port
    // ("host:") passes.
    return port.empty() || std::stoul(std::string(port)) <= 65535;
}

// user:pass@host:port; only file URLs may leave the host out.
bool parseAuthority(std::string_view authority, UrlParts& parts) {
    if (authority.empty()) return parts.scheme == "file";
    // The last "@" ends the user part and its first ":" ends the name: "a:b@c@h" gives username
    // "a", password "b@c", host "h".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        const auto colon = user.find(':');
        parts.username = user.substr(0, colon);
        if (colon != std::string_view::npos) parts.password = user.substr(colon + 1);
        authority.remove_prefix(at + 1);
    }
    std::size_t hostEnd = authority.size();
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        // "[::1]:8080" gives host "[::1]" and port "8080"; "[::1]x" is refused.
        hostEnd = close + 1;
        if (hostEnd < authority.size() && authority[hostEnd] != ':') return false;
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        hostEnd = colon;
    }
    parts.host = authority.substr(0, hostEnd);
    if (hostEnd < authority.size()) parts.port = authority.substr(hostEnd + 1);
    return !parts.host.empty() && validPort(parts.port);
}

}  // namespace

bool ParseURL(std::string_view url, UrlParts& parts) {
    parts = UrlParts{};
    const std::size_t schemeEnd = schemeLength(url);
    if (schemeEnd == 0 || !allPrintableAscii(url)) return false;

    UrlParts parsed;
    parsed.spec = url;
    parsed.scheme = url.substr(0, schemeEnd);
    // Only letters change: "Git+SSH" becomes "git+ssh".
    std::transform(parsed.scheme.begin(), parsed.scheme.end(), parsed.scheme.begin(),
                   [](char c) { return isAlpha(c) ? static_cast<char>(c | 0x20) : c; });
    std::string_view rest = url.substr(schemeEnd + 1);
    // The fragment comes off first, so "a:p#x?y" keeps "x?y" as fragment and has no query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        parsed.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        parsed.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = std::min(rest.find('/'), rest.size());
        if (!parseAuthority(rest.substr(0, slash), parsed)) return false;
        rest.remove_prefix(slash);
        parsed.path = rest.empty() ? std::string_view("/") : rest;
    } else {
        // "about:blank" keeps "blank" as path, with no host.
        parsed.path = rest;
    }
    parts = std::move(parsed);
    return true;
}

std::string OriginOf(std::string_view url) {
    UrlParts parts;
    if (!ParseURL(url, parts) || parts.host.empty()) return {};
    std::string host = parts.host;
    std::transform(host.begin(), host.end(), host.begin(),
                   [](char c) { return isAlpha(c) ? static_cast<char>(c | 0x20) : c; });
    const bool defaultPort = parts.port.empty() || (parts.scheme == "http" && parts.port == "80") ||
                             (parts.scheme == "https" && parts.port == "443");
    return parts.scheme + "://" + host + (defaultPort ? "" : ":" + parts.port);
}

}  // namespace quillora::runtime
