// The script every document of a browser runs before its own scripts. It
// asks our process for the context's bindings through a synchronous request
// to the bridge host (intercepted by the runtime, never sent to a network),
// builds them on the global object, and routes calls, the context menu and
// drag-and-drop through the same bridge. Pure functions; any thread.
#pragma once

#include <string>

namespace quillora::runtime {

// The origin of the bridge host; only the runtime answers it.
inline constexpr const char* kBridgeOrigin = "https://quillora-bridge.invalid";

// The script for the documents of the browser whose page target is
// `targetId`; `key` names the page-side entry points (a per-run random
// word, so pages cannot guess them).
std::string bridgeScript(const std::string& targetId, const std::string& key);

// The expression that calls page function `functionId` of context
// `contextId` with `encodedArguments` (a JSON array of bridge values).
std::string pageFunctionCall(const std::string& key, long long contextId, long long functionId,
                             const std::string& encodedArguments);

}  // namespace quillora::runtime
