#include "browser/render/bridge_handler.h"

#include <cstdio>
#include <functional>
#include <map>

#include "browser/core/assistant_control.h"
#include "browser/core/content_server.h"
#include "browser/local/assistant_notifier.h"
#include "browser/queries/update_checks.h"
#include "browser/render/machine_facts.h"
#include "browser/render/user_defaults.h"
#include "runtime/threads.h"

namespace quillora {
namespace {

using runtime::V8ValueList;
using runtime::V8ValueRef;

struct BridgeFunction {
    std::size_t argumentCount;
    // The result; null means undefined.
    std::function<V8ValueRef(const V8ValueList&)> run;
};

// The page bindings' own record of notices, as a render process keeps one
// of its own: the replay when a window closes sends the notifications
// host's record only, so a notice of the bindings is never shown twice.
NotificationHistory& bindingsHistory() {
    static NotificationHistory& history = []() -> NotificationHistory& {
        static NotificationHistory made;
        made.setSender(sendAssistantCommand);
        return made;
    }();
    return history;
}

V8ValueRef notify(std::int32_t kind, const V8ValueList& arguments) {
    // The page has no use for a failure: the assistant may simply not run.
    (void)AssistantNotifier(bindingsHistory()).notify(kind, arguments[0]->GetBoolValue());
    return nullptr;
}

// Stores a user default. Like any write it answers undefined: a name or
// value over the limits is not stored, which the log says, not the page.
V8ValueRef store(std::string_view name, std::string_view value) {
    (void)writeUserDefault(name, value);
    return nullptr;
}

const BridgeFunction* findFunction(const std::string& name) {
    static const std::map<std::string, BridgeFunction, std::less<>> functions = {
        {"userDefaultsValueForKey",
         {1,
          [](const V8ValueList& a) {
              return runtime::V8Value::CreateString(readUserDefault(a[0]->GetStringValue()));
          }}},
        {"setUserDefaultsValue",
         {2,
          [](const V8ValueList& a) {
              return store(a[1]->GetStringValue(), a[0]->GetStringValue());
          }}},
        {"updateKnownNewestClient",
         {1,
          [](const V8ValueList& a) { return store("KnownNewestClient", a[0]->GetStringValue()); }}},
        {"updateKnownNewestContent",
         {1,
          [](const V8ValueList& a) {
              return store("KnownNewestContent", a[0]->GetStringValue());
          }}},
        {"notifyNewClient",
         {1, [](const V8ValueList& a) { return notify(AssistantNotifier::kNewClient, a); }}},
        {"notifyNewContent",
         {1, [](const V8ValueList& a) { return notify(AssistantNotifier::kNewContent, a); }}},
        // Debug output: there is no debugger to receive it, so it goes where
        // a developer running the program looks.
        {"log",
         {1,
          [](const V8ValueList& a) -> V8ValueRef {
              std::fprintf(stderr, "%s\n", a[0]->GetStringValue().c_str());
              return nullptr;
          }}},
    };
    const auto found = functions.find(name);
    return found == functions.end() ? nullptr : &found->second;
}

}  // namespace

bool BridgeHandler::Execute(const std::string& name, V8ValueRef, const V8ValueList& arguments,
                            V8ValueRef& retval, std::string& exception) {
    DCHECK_CURRENTLY_ON(runtime::TID_RENDERER);
    const BridgeFunction* function = findFunction(name);
    if (function == nullptr) return false;
    if (arguments.size() != function->argumentCount) {
        exception = "Incorrect number of arguments";
        return true;
    }
    retval = function->run(arguments);
    return true;
}

V8ValueRef createBridgeObject(std::shared_ptr<BridgeHandler> handler) {
    const V8ValueRef bridge = runtime::V8Value::CreateObject();
    for (const char* name : kBridgeFunctionNames) {
        bridge->SetValue(name, runtime::V8Value::CreateFunction(name, handler),
                         runtime::V8_PROPERTY_ATTRIBUTE_NONE);
    }
    bridge->SetValue("appCastUrl", runtime::V8Value::CreateString(appcastAddress()),
                     runtime::V8_PROPERTY_ATTRIBUTE_NONE);
    bridge->SetValue("clientVersion", runtime::V8Value::CreateString(clientVersionText()),
                     runtime::V8_PROPERTY_ATTRIBUTE_NONE);
    bridge->SetValue("updatesJsonUrl",
                     runtime::V8Value::CreateString(contentServerAddress(kContentUpdatesPath)),
                     runtime::V8_PROPERTY_ATTRIBUTE_NONE);
    return bridge;
}

}  // namespace quillora
