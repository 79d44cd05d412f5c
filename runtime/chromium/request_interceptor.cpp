/*
 * Answers Chromium's paused fetches for the registered schemes with the app's scheme handlers.
 * onPaused records each paused request in open_ under its Fetch id, with its network, frame,
 * browser and loader ids, and builds a Request. It fetches the upload separately when the event
 * lacks it. start then hands the Request to a ResourceExchange, whose FulfillSink turns the
 * handler's answer into fulfillRequest, continueRequest or failRequest. Network and page events
 * cancel open requests that no longer apply. Loader ids seen before a pause wait in earlyLoaders_.
 * Everything runs on the IO thread, and exchange tasks are posted back to it.
 */
#include "runtime/chromium/request_interceptor.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "common/app_log.h"
#include "runtime/chromium/base64.h"
#include "runtime/threads.h"
#include "runtime/url_parts.h"

namespace quillora::runtime {
namespace {

using nlohmann::json;

// Bytes asked of ReadResponse at a time.
constexpr int kReadBufferSize = 256 * 1024;

// A string member seen in place: uploads are large, and copying them out of
// the event before decoding would double what the upload costs in memory.
std::string_view textIn(const json& object, const char* key) {
    // A missing or non-string member gives an empty view. A found view points into the json, which
    // must outlive it.
    auto found = object.find(key);
    return found != object.end() && found->is_string()
               ? std::string_view(found->get_ref<const std::string&>())
               : std::string_view();
}

bool sameName(const std::string& a, const char* b) {
    // Compares case-insensitively at equal length, so "content-type" matches and "Content-Types"
    // does not.
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

std::shared_ptr<PostData> bytesOnly(std::string bytes) {
    auto element = PostDataElement::Create();
    element->SetToBytes(std::move(bytes));
    auto postData = PostData::Create();
    postData->AddElement(element);
    return postData;
}

// The request as the runtime hands it to handlers. `uploadMissing` when the
// paused event has upload data that it does not carry.
std::shared_ptr<Request> requestFrom(const json& paused, bool& uploadMissing) {
    const json& request = objectMember(paused, "request");
    auto result = Request::Create();
    // Chromium reports the fragment apart from the url, so both are joined to form the handler's
    // url.
    result->SetURL(stringMember(request, "url") + stringMember(request, "urlFragment"));
    result->SetMethod(stringMember(request, "method"));
    HeaderMap headers;
    const json& given = objectMember(request, "headers");
    for (const auto& [name, value] : given.items()) {
        // Header values that are not strings are skipped.
        if (value.is_string()) headers.emplace_back(name, value.get<std::string>());
    }
    result->SetHeaderMap(headers);
    uploadMissing = false;
    if (!flagMember(request, "hasPostData")) return result;
    const auto entries = request.find("postDataEntries");
    // hasPostData without postDataEntries means the upload must be fetched separately.
    if (entries == request.end() || !entries->is_array()) {
        uploadMissing = true;
        return result;
    }
    auto postData = PostData::Create();
    for (const auto& entry : *entries) {
        auto bytes = base64Decode(textIn(entry, "bytes"));
        // One entry missing or failing to decode marks the whole upload missing. Entries decoded
        // so far are dropped, and the request is returned without post data.
        if (!entry.contains("bytes") || !bytes) {
            uploadMissing = true;
            return result;
        }
        auto element = PostDataElement::Create();
        element->SetToBytes(std::move(*bytes));
        postData->AddElement(element);
    }
    result->SetPostData(postData);
    return result;
}

}  // namespace

// Collects the handler's answer for Fetch.fulfillRequest: ReadResponse
// writes the body straight into one buffer, sized once when the length is
// known, and those bytes go onto the pipe as they are.
class RequestInterceptor::FulfillSink final : public ExchangeSink {
  public:
    FulfillSink(RequestInterceptor& owner, std::string requestId)
        : owner_(owner), requestId_(std::move(requestId)) {}

    // When the response has a MIME type, it replaces any Content-Type header the handler set.
    void headers(const Response& response, std::int64_t length,
                 const std::string& redirectUrl) override {
        HeaderMap map;
        response.GetHeaderMap(map);
        const std::string& mimeType = response.GetMimeType();
        json headers = json::array();
        for (const auto& [name, value] : map) {
            if (!mimeType.empty() && sameName(name, "Content-Type"))
                continue;  // the MIME type says it
            headers.push_back({{"name", name}, {"value", value}});
        }
        if (!mimeType.empty()) headers.push_back({{"name", "Content-Type"}, {"value", mimeType}});
        int status = response.GetStatus();
        if (!redirectUrl.empty()) {
            // A redirect with a status outside 300–399 becomes 302. For example, 200 with a
            // redirect url is sent as 302 with Location.
            if (status < 300 || status > 399) status = 302;
            headers.push_back({{"name", "Location"}, {"value", redirectUrl}});
        }
        params_ = {{"requestId", requestId_},
                   {"responseCode", status},
                   {"responseHeaders", std::move(headers)}};
        if (!response.GetStatusText().empty()) params_["responsePhrase"] = response.GetStatusText();
        // Room for the whole body and one more read, which ends it.
        if (length > 0) body_.reserve(static_cast<std::size_t>(length) + kReadBufferSize);
    }

    // Grows body_ by size and returns the new tail for ReadResponse to fill. For example, with
    // 1000 bytes held and size 262144, body_ becomes 263144 bytes.
    void* bodyBuffer(std::size_t size) override {
        offset_ = body_.size();
        body_.resize(offset_ + size);
        return body_.data() + offset_;
    }

    // Trims back to the bytes actually read, using the offset_ from the preceding bodyBuffer.
    // Continuing the example, a 500-byte read leaves 1500 bytes.
    void bodyRead(std::size_t count, bool) override { body_.resize(offset_ + count); }

    void finished(ExchangeOutcome outcome) override {
        // The connection and id are copied into locals before owner_.closed(id), and every later
        // step uses only those and this sink's fields.
        DevToolsConnection& connection = owner_.connection_;
        const std::string id = requestId_;
        owner_.closed(id);
        switch (outcome) {
            case ExchangeOutcome::Answered:
                connection.sendWithBinary(
                    "Fetch.fulfillRequest", std::move(params_), "body", body_, {},
                    [&connection, id](const json&, const ProtocolError* error) {
                        // Success needs nothing more; a refused fulfil is turned into a
                        // failRequest so the request does not stay paused.
                        if (error == nullptr) return;
                        // Gone already, or an answer Chromium refuses (a bad
                        // status): the request must not stay paused.
                        appLog(LogLevel::Warning, "Fetch.fulfillRequest refused: {}",
                               error->message);
                        connection.send("Fetch.failRequest",
                                        {{"requestId", id}, {"errorReason", "Failed"}});
                    });
                break;
            case ExchangeOutcome::NoHandler:
                // With no handler for the url, Chromium loads the request itself.
                connection.send("Fetch.continueRequest", {{"requestId", id}});
                break;
            // Every other outcome, including cancellation and abandonment, fails the request as
            // Aborted.
            default:
                connection.send("Fetch.failRequest",
                                {{"requestId", id}, {"errorReason", "Aborted"}});
                break;
        }
    }

  private:
    RequestInterceptor& owner_;
    const std::string requestId_;
    json params_;
    std::string body_;
    std::size_t offset_ = 0;
};

RequestInterceptor::RequestInterceptor(DevToolsConnection& connection,
                                       const SchemeHandlerRegistry& registry)
    : connection_(connection), registry_(registry) {}

RequestInterceptor::~RequestInterceptor() {
    DCHECK_CURRENTLY_ON(TID_IO);
    // begin() is re-read on each pass and each entry is erased before its exchange is cancelled,
    // so the loop stays valid even if cancelling changes open_.
    while (!open_.empty()) {
        Open open = open_.begin()->second;
        open_.erase(open_.begin());
        if (open.exchange) open.exchange->cancel(ExchangeOutcome::Abandoned);
    }
}

json RequestInterceptor::patterns() const {
    DCHECK_CURRENTLY_ON(TID_IO);
    json patterns = json::array();
    for (const auto& [scheme, host] : registry_.Registered()) {
        patterns.push_back({{"urlPattern", scheme + "://" + (host.empty() ? "*" : host + "/*")}});
    }
    return patterns;
}

void RequestInterceptor::onPaused(const json& params, Origin origin) {
    DCHECK_CURRENTLY_ON(TID_IO);
    const std::string requestId = stringMember(params, "requestId");
    Open open;
    open.networkId = stringMember(params, "networkId");
    open.frameId = stringMember(params, "frameId");
    // A request without a known browser gets browser id 0.
    open.browserId = origin.browser ? origin.browser->GetIdentifier() : 0;
    // A loader id recorded by onRequestSent before this pause moves into the entry.
    if (auto early = earlyLoaders_.find(open.networkId); early != earlyLoaders_.end()) {
        open.loaderId = early->second;
        earlyLoaders_.erase(early);
    }
    // For Document requests, the network id is taken as the loader id, overriding any early one.
    if (stringMember(params, "resourceType") == "Document") open.loaderId = open.networkId;
    open_[requestId] = open;

    bool uploadMissing = false;
    auto request = requestFrom(params, uploadMissing);
    if (uploadMissing) return fetchUpload(requestId, std::move(request), std::move(origin));
    start(requestId, std::move(request), std::move(origin));
}

void RequestInterceptor::fetchUpload(const std::string& requestId, std::shared_ptr<Request> request,
                                     Origin origin) {
    // onPaused has just inserted this entry, so operator[] finds it rather than creating it.
    const std::string networkId = open_[requestId].networkId;
    const std::string sessionId = origin.sessionId;
    auto reply = [this, requestId, request, origin](const json& result,
                                                    const ProtocolError* error) {
        // The reply can arrive after the request was cancelled; in that case nothing starts.
        if (open_.count(requestId) == 0) return;  // given up meanwhile
        if (error != nullptr) {
            appLog(LogLevel::Warning, "The upload of {} could not be read: {}", request->GetURL(),
                   error->message);
        } else {
            const std::string_view data = textIn(result, "postData");
            if (flagMember(result, "base64Encoded")) {
                // A failed decode gives an empty upload. On an error, the request starts without
                // its upload.
                request->SetPostData(bytesOnly(base64Decode(data).value_or(std::string())));
            } else {
                request->SetPostData(bytesOnly(std::string(data)));
            }
        }
        start(requestId, request, origin);
    };
    // Without a session or network id, reply runs at once with a local error, so the request still
    // starts without its upload.
    if (sessionId.empty() || networkId.empty()) {
        ProtocolError error{-1, "no page session knows the request"};
        return reply(json::object(), &error);
    }
    connection_.send("Network.getRequestPostData", {{"requestId", networkId}}, sessionId,
                     std::move(reply));
}

void RequestInterceptor::start(const std::string& requestId, std::shared_ptr<Request> request,
                               Origin origin) {
    // The exchange's tasks run on the IO thread, where open_ and the sink's owner live.
    auto post = [](std::function<void()> task) { return PostTask(TID_IO, std::move(task)); };
    auto exchange = ResourceExchange::start(
        registry_, std::move(request), {origin.browser, origin.frame},
        std::make_unique<FulfillSink>(*this, requestId), std::move(post), kReadBufferSize);
    // The entry may be gone by now; then the exchange is not stored.
    auto found = open_.find(requestId);
    if (found != open_.end()) found->second.exchange = std::move(exchange);
}

void RequestInterceptor::onRequestSent(const std::string& networkId, const std::string& loaderId,
                                       const std::string& url) {
    DCHECK_CURRENTLY_ON(TID_IO);
    // A paused request with this network id takes the loader id only if it has none yet. Otherwise
    // the id is kept for a later pause, but only for urls some registered factory handles.
    for (auto& [id, open] : open_) {
        if (open.networkId != networkId) continue;
        if (open.loaderId.empty()) open.loaderId = loaderId;
        return;
    }
    UrlParts parts;
    if (ParseURL(url, parts) && registry_.FactoryFor(parts.scheme, parts.host))
        earlyLoaders_[networkId] = loaderId;
}

void RequestInterceptor::onLoadingEnded(const std::string& networkId, bool canceled) {
    DCHECK_CURRENTLY_ON(TID_IO);
    earlyLoaders_.erase(networkId);
    // Early loader ids are dropped once loading ends; a cancelled load also cancels its open
    // requests.
    if (canceled) cancelWhere([&](const Open& open) { return open.networkId == networkId; });
}

void RequestInterceptor::onDocumentCommitted(const std::string& frameId,
                                             const std::string& loaderId) {
    DCHECK_CURRENTLY_ON(TID_IO);
    // A newly committed document in the frame cancels that frame's requests from other loaders.
    // Requests with no loader id are kept.
    cancelWhere([&](const Open& open) {
        return open.frameId == frameId && !open.loaderId.empty() && open.loaderId != loaderId;
    });
}

void RequestInterceptor::onFrameGone(const std::string& frameId) {
    DCHECK_CURRENTLY_ON(TID_IO);
    cancelWhere([&](const Open& open) { return open.frameId == frameId; });
}

void RequestInterceptor::onBrowserGone(int browserId) {
    DCHECK_CURRENTLY_ON(TID_IO);
    cancelWhere([&](const Open& open) { return open.browserId == browserId; });
}

template <typename Match>
void RequestInterceptor::cancelWhere(Match match) {
    // Ids are collected first because cancelling or erasing changes open_.
    std::vector<std::string> ids;
    for (const auto& [id, open] : open_) {
        if (match(open)) ids.push_back(id);
    }
    for (const auto& id : ids) {
        auto found = open_.find(id);
        // An earlier cancel in this loop may already have removed the entry.
        if (found == open_.end()) continue;
        if (auto exchange = found->second.exchange) {
            exchange->cancel();  // the handler's Cancel; the sink answers Chromium
        } else {
            // Without an exchange, the request is still waiting for its upload. It is failed here,
            // and the upload reply then finds no entry.
            open_.erase(found);
            connection_.send("Fetch.failRequest", {{"requestId", id}, {"errorReason", "Aborted"}});
        }
    }
}

}  // namespace quillora::runtime
