/*
 * Backs the page's global functions: each handler carries one Kind, fixed when addGlobalFunctions
 * installs it, and Execute switches on that Kind rather than on the called name. The read-only
 * kinds return text or a number computed on the render side; CloseConfigurator and OpenUrl go
 * through send, which packs a process message for the browser process and answers the page true.
 */
#include "browser/render/global_function_handler.h"

#include "browser/queries/update_checks.h"
#include "browser/render/machine_facts.h"
#include "runtime/threads.h"

namespace quillora {
namespace {

using Kind = GlobalFunctionHandler::Kind;
using runtime::V8Value;

// Pairs each Kind with the global name it is installed under; this array order is the order in
// which addGlobalFunctions adds them.
constexpr std::pair<Kind, const char*> kGlobalFunctions[] = {
    {Kind::CloseConfigurator, "RirUzuzezUriziCloseConfigurator"},
    {Kind::OSLanguage, "RirUzuzezUriziOSLanguage"},
    {Kind::ClientVersion, "RirUzuzezUriziClientVersion"},
    {Kind::AppCastUrl, "RirUzuzezUriziAppCastUrl"},
    {Kind::Log, "RirUzuzezUriziLog"},
    {Kind::OpenUrl, "RirUzuzezUriziOpenUrl"},
    {Kind::Capabilities, "RirUzuzezUriziCapabilities"},
};

}  // namespace

bool GlobalFunctionHandler::Execute(const std::string&, runtime::V8ValueRef,
                                    const runtime::V8ValueList& arguments,
                                    runtime::V8ValueRef& retval, std::string& exception) {
    DCHECK_CURRENTLY_ON(runtime::TID_RENDERER);
    // The called name is ignored, because a handler only ever serves the one function it was made
    // for.
    switch (kind_) {
        case Kind::CloseConfigurator:
            retval = send("closeConfigurator", nullptr);
            return true;
        case Kind::OSLanguage:
            retval = V8Value::CreateString(interfaceLanguageTag());
            return true;
        case Kind::ClientVersion:
            retval = V8Value::CreateString(clientVersionText());
            return true;
        case Kind::AppCastUrl:
            retval = V8Value::CreateString(appcastAddress());
            return true;
        case Kind::Log:
            // With no argument the page gets an exception and false; any arguments beyond the
            // first are ignored, here and for OpenUrl.
            if (arguments.empty()) {
                exception = "Invalid function call. Missing log message.";
                retval = V8Value::CreateBool(false);
                return true;
            }
            // The application log belongs to the browser process; page
            // bindings run on the render side, which has none, so nothing is
            // written (a page cannot fill the program's log).
            return true;
        case Kind::OpenUrl: {
            if (arguments.empty()) {
                exception = "Invalid function call. Missing url parameter.";
                retval = V8Value::CreateBool(false);
                return true;
            }
            const std::string url = arguments[0]->GetStringValue();
            // The address is only forwarded; opening it is left to the browser side's handling of
            // openUrl.
            retval = send("openUrl", &url);
            return true;
        }
        case Kind::Capabilities:
            retval = V8Value::CreateInt(capabilityMask());
            return true;
    }
    // Reached only when kind_ holds a value outside the enumerators, and answered false, as for an
    // unhandled function.
    return false;
}

runtime::V8ValueRef GlobalFunctionHandler::send(const char* name, const std::string* text) const {
    DCHECK_CURRENTLY_ON(runtime::TID_RENDERER);
    auto message = runtime::ProcessMessage::Create(name);
    // The text goes in as argument 0, the only one; a null text sends the message with no
    // arguments at all.
    if (text != nullptr) message->GetArgumentList().SetString(0, *text);
    // Without a browser nothing is sent, yet the page still gets true, so true never confirms
    // delivery.
    if (browser_) browser_->SendProcessMessage(runtime::PID_BROWSER, message);
    return V8Value::CreateBool(true);
}

void addGlobalFunctions(const runtime::V8ValueRef& global, const runtime::BrowserRef& browser) {
    for (const auto& [kind, name] : kGlobalFunctions) {
        // A fresh handler per function, each holding its own reference to the same browser.
        auto handler = std::make_shared<GlobalFunctionHandler>(kind, browser);
        global->SetValue(name, V8Value::CreateFunction(name, handler),
                         runtime::V8_PROPERTY_ATTRIBUTE_NONE);
    }
}

}  // namespace quillora
