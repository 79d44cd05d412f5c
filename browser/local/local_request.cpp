/*
 * Converts the runtime's request into a LocalRequest. The URL is parsed for path and query,
 * headers are copied, and the query is split into a map. The bytes parts of the upload are joined
 * into one buffer.
 */
#include "browser/local/local_request.h"

#include "runtime/url_parts.h"

namespace quillora {
namespace {

Bytes uploadBytes(const runtime::PostData* postData) {
    Bytes body;
    if (postData == nullptr) return body;
    runtime::PostData::ElementVector elements;
    postData->GetElements(elements);
    std::size_t total = 0;
    for (const auto& element : elements) {
        if (element->GetType() == runtime::PDE_TYPE_BYTES) total += element->GetBytesCount();
    }
    // A first pass sums the sizes of the bytes elements so that the body is allocated once; the
    // second pass copies each element into place.
    body.resize(total);
    std::size_t offset = 0;
    for (const auto& element : elements) {
        const std::size_t count = element->GetBytesCount();
        if (element->GetType() != runtime::PDE_TYPE_BYTES || count == 0) continue;
        // Advances by the count GetBytes reports as written, not by the count requested.
        offset += element->GetBytes(count, body.data() + offset);
    }
    return body;
}

}  // namespace

std::map<std::string, std::string> splitQuery(std::string_view query) {
    std::map<std::string, std::string> items;
    while (true) {
        const auto amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        if (const auto equals = item.find('='); equals != std::string_view::npos) {
            // operator[] overwrites, so a repeated key keeps its last value; for example
            // "a=1&a=2&b" gives a=2 and drops b.
            items[std::string(item.substr(0, equals))] = item.substr(equals + 1);
        }
        // An empty query is one empty item without "=", so the map stays empty.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return items;
}

LocalRequest buildLocalRequest(const runtime::Request& request) {
    runtime::UrlParts parts;
    // A URL that does not parse leaves every part empty, which is what we want.
    runtime::ParseURL(request.GetURL(), parts);

    LocalRequest local;
    local.path = parts.path;
    local.method = request.GetMethod();
    runtime::HeaderMap headers;
    request.GetHeaderMap(headers);
    for (auto& [name, value] : headers) local.headers.try_emplace(name, value);
    local.query = splitQuery(parts.query);
    local.body = uploadBytes(request.GetPostData().get());
    return local;
}

}  // namespace quillora
