// Fuzzes what a page can send to the page bridge: a request body posted to
// one of the bridge's paths, taken out of the paused request as the runtime
// takes it, decoded with its fields checked, and a call's arguments made
// into values as the render side makes them. Nothing may crash or throw,
// whatever the types and however deep the input nests; an answer is one of
// the three statuses, and a value never nests deeper than the codec allows.
//
// Input: one byte that picks the path, then the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runtime/chromium/base64.h"
#include "runtime/chromium/bridge_codec.h"
#include "runtime/chromium/bridge_request.h"

namespace {

using namespace quillora::runtime;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

int depthOf(const V8ValueRef& value) {
    int deepest = 0;
    if (value->IsArray()) {
        for (int i = 0; i < value->GetArrayLength(); ++i) {
            deepest = std::max(deepest, depthOf(value->GetValue(i)));
        }
    } else if (value->IsObject()) {
        for (const auto& key : value->GetKeys()) {
            deepest = std::max(deepest, depthOf(value->GetValue(key)));
        }
    }
    return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::string_view kPaths[] = {"context", "call", "menu", "drag", "elsewhere"};
    const std::string_view path = kPaths[data[0] % std::size(kPaths)];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

    // As Chromium hands a larger body over: in pieces, base64-encoded.
    const nlohmann::json paused = {{"postDataEntries",
                                    {{{"bytes", base64Encode(body.substr(0, body.size() / 2))}},
                                     {{"bytes", base64Encode(body.substr(body.size() / 2))}}}}};
    check(bridgeRequestBody(paused) == body);

    BridgeRequest request;
    const int status = decodeBridgeRequest(path, body, request);
    check(status == 200 || status == 400 || status == 404);
    check((status == 404) == (path == "elsewhere"));
    if (status != 200 || request.kind != BridgeRequest::Kind::Call) return 0;
    check(request.arguments.is_array());
    const FunctionTable noFunctions;
    for (const auto& argument : request.arguments) {
        const V8ValueRef value = decodeValue(argument, 1, noFunctions);
        check(value != nullptr);
        check(depthOf(value) <= kMaxValueDepth + 2);
    }
    return 0;
}
