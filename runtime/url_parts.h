// Splitting a normalised absolute URL, as the runtime hands one over, into
// its parts. Nothing is decoded: percent escapes stay as they are.
//
// Pure function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillora::runtime {

struct UrlParts {
    std::string spec;    // the whole URL
    std::string scheme;  // "http", without ":", in lower case
    std::string username;
    std::string password;
    std::string host;      // "themes"; IPv6 addresses keep their brackets
    std::string port;      // digits only; empty when absent
    std::string path;      // starts with "/" for URLs with a host
    std::string query;     // without the "?"
    std::string fragment;  // without the "#"
};

// True and `parts` filled for a URL of the form scheme:[//[user[:pass]@]host
// [:port]]path[?query][#fragment]. False, with every part empty, for anything
// else: no scheme, a blank, control or non-ASCII character, a URL with "//"
// but no host (file URLs excepted), or a port that is not a number up to 65535.
bool ParseURL(std::string_view url, UrlParts& parts);

// The origin of a URL with a host, as pages and the Origin header write it:
// scheme "://" host, and ":" port unless it is the scheme's default
// ("http://127.0.0.1:8080", "https://content.example"). Empty for a URL
// without a host (file:, about:, data:) and for one that does not parse.
std::string OriginOf(std::string_view url);

}  // namespace quillora::runtime
