// Fuzzes what a page controls when the local request is built: the URL (its
// split into path, query and fragment), the header list and the upload data.
//
// Input: the URL, the method, then header lines "name:value" up to an empty
// line; the rest is the body, cut into upload elements at every 0x01 byte
// (elements that start with 0x02 name a file instead of carrying bytes).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "browser/local/local_request.h"
#include "runtime/url_parts.h"

namespace {

using namespace quillora;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string_view nextLine(std::string_view& input) {
    const auto end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

void checkUrl(const std::string& url) {
    runtime::UrlParts parts;
    if (!runtime::ParseURL(url, parts)) {
        check(parts.path.empty() && parts.query.empty() && parts.host.empty());
        return;
    }
    check(parts.path.find_first_of("?#") == std::string::npos);
    check(parts.query.find('#') == std::string::npos);
    if (!parts.host.empty()) check(parts.path.starts_with('/'));
    // Nothing is decoded: every part is a piece of the URL itself.
    check(url.find(parts.path) != std::string::npos);
    check(url.find(parts.query) != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto request = runtime::Request::Create();
    request->SetURL(std::string(nextLine(input)));
    request->SetMethod(std::string(nextLine(input)));

    runtime::HeaderMap headers;
    for (std::string_view line = nextLine(input); !line.empty(); line = nextLine(input)) {
        const auto colon = line.find(':');
        headers.emplace_back(line.substr(0, colon),
                             colon == std::string_view::npos ? "" : line.substr(colon + 1));
    }
    request->SetHeaderMap(headers);

    std::size_t bytesExpected = 0;
    if (!input.empty()) {
        auto postData = runtime::PostData::Create();
        while (true) {
            const auto cut = input.find('\x01');
            const std::string_view piece = input.substr(0, cut);
            auto element = runtime::PostDataElement::Create();
            if (piece.starts_with('\x02')) {
                element->SetToFile(std::string(piece.substr(1)));
            } else {
                element->SetToBytes(piece.size(), piece.data());
                bytesExpected += piece.size();
            }
            postData->AddElement(element);
            if (cut == std::string_view::npos) break;
            input.remove_prefix(cut + 1);
        }
        request->SetPostData(postData);
    }

    checkUrl(request->GetURL());
    const LocalRequest local = buildLocalRequest(*request);
    check(local.method == request->GetMethod());
    check(local.body.size() == bytesExpected);
    // The first value of every name, and nothing else.
    std::set<std::string> seen;
    for (const auto& [name, value] : headers) {
        if (!seen.insert(name).second) continue;
        const auto found = local.headers.find(name);
        check(found != local.headers.end() && found->second == value);
    }
    check(local.headers.size() == seen.size());
    for (const auto& [key, value] : local.query) {
        check(key.find_first_of("&=") == std::string::npos);
        check(value.find('&') == std::string::npos);
    }
    return 0;
}
