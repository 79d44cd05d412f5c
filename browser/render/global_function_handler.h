// The page's global functions named "RirUzuzezUrizi...": close the
// configurator, the interface language, the client version, the appcast
// address, the application log, opening an address on the desktop, and the
// capability mask. The two that act send a process message to the browser
// side ("closeConfigurator", "openUrl") through the context's browser.
//
// One handler per function per page context, made in OnContextCreated;
// called on the RENDERER thread; owned by the function value and holding the
// context's browser.
#pragma once

#include "runtime/browser.h"
#include "runtime/v8_value.h"

namespace quillora {

class GlobalFunctionHandler : public runtime::V8Handler {
  public:
    enum class Kind {
        CloseConfigurator,
        OSLanguage,
        ClientVersion,
        AppCastUrl,
        Log,
        OpenUrl,
        Capabilities
    };

    GlobalFunctionHandler(Kind kind, runtime::BrowserRef browser)
        : kind_(kind), browser_(std::move(browser)) {}

    // V8Handler methods:
    bool Execute(const std::string& name, runtime::V8ValueRef object,
                 const runtime::V8ValueList& arguments, runtime::V8ValueRef& retval,
                 std::string& exception) override;

  private:
    // Sends the message with an optional text argument; the page gets true.
    runtime::V8ValueRef send(const char* name, const std::string* text) const;

    const Kind kind_;
    const runtime::BrowserRef browser_;
};

// Puts the seven functions on `global`, each with its own handler, in the
// order the page sees them added.
void addGlobalFunctions(const runtime::V8ValueRef& global, const runtime::BrowserRef& browser);

}  // namespace quillora
