// The functions of the page object SSBridge: the user defaults, the newest
// versions the page has seen, the notices to the assistant and a debug log.
// One handler per page context serves all seven and tells them apart by
// name; each takes exactly its own number of arguments, and any other number
// throws "Incorrect number of arguments" into the page. A name or value over
// the user defaults' limits (user_defaults.h) throws and stores nothing.
//
// Created in OnContextCreated and called on the RENDERER thread; owned by the
// context's function values. No fields.
#pragma once

#include "runtime/v8_value.h"

namespace quillora {

// SSBridge's functions, in the order they are put on the object.
inline constexpr const char* kBridgeFunctionNames[] = {
    "userDefaultsValueForKey",
    "setUserDefaultsValue",
    "updateKnownNewestClient",
    "updateKnownNewestContent",
    "notifyNewClient",
    "notifyNewContent",
    "log",
};

class BridgeHandler : public runtime::V8Handler {
  public:
    // V8Handler methods:
    bool Execute(const std::string& name, runtime::V8ValueRef object,
                 const runtime::V8ValueList& arguments, runtime::V8ValueRef& retval,
                 std::string& exception) override;
};

// Builds the SSBridge object with its seven functions over `handler` and its
// three text properties.
runtime::V8ValueRef createBridgeObject(std::shared_ptr<BridgeHandler> handler);

}  // namespace quillora
