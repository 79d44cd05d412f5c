/*
 * Runs RenderApp's renderer hooks against a test V8 context and calls the functions it installs
 * the way page script would, on the renderer thread. SetUp runs the WebKit initialisation, then
 * creates the main frame's context. That puts the router functions, the SSBridge object and the
 * global functions on the context's global object. Each call goes through the function's handler,
 * with a CallResult catching whether it was handled, the value it returned and any exception text.
 * User defaults land in a sandboxed registry, so each write is checked through readUserDefault.
 */
#include "browser/render/render_app.h"

#include <gtest/gtest.h>

#include "browser/local/notification_history.h"
#include "browser/render/user_defaults.h"
#include "runtime/threads.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using runtime::V8Value;
using runtime::V8ValueList;
using runtime::V8ValueRef;

// A null value stands for undefined, and an empty exception means none was thrown.
struct CallResult {
    bool handled = false;
    V8ValueRef value;
    std::string exception;
};

// A page context with the bindings in it, called the way the page bridge
// calls them: on the RENDERER thread.
class RenderAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Runs before the first context is created, as it does in the renderer.
        onRenderer([this] { app->OnWebKitInitialized(); });
        createContext(frame, context);
    }
    void onRenderer(Task task) { threads.runAndWait(runtime::TID_RENDERER, task); }
    void createContext(const runtime::FrameRef& where, const runtime::V8ContextRef& in) {
        // The task captures by reference, which is enough because runAndWait returns only after
        // the task has run.
        onRenderer([&] { app->OnContextCreated(browser, where, in); });
    }
    V8ValueRef global() const { return context->GetGlobal(); }
    CallResult call(const V8ValueRef& function, const V8ValueList& arguments) {
        CallResult result;
        onRenderer([&] {
            // Execute gets a null this-object and writes the return value and the exception text
            // straight into result.
            result.handled = function->GetFunctionHandler()->Execute(
                function->GetFunctionName(), nullptr, arguments, result.value, result.exception);
        });
        return result;
    }
    CallResult bridge(const std::string& name, const V8ValueList& arguments) {
        // Looks the function up anew on the main context's SSBridge object each time.
        return call(global()->GetValue("SSBridge")->GetValue(name), arguments);
    }
    CallResult globalFunction(const std::string& name, const V8ValueList& arguments = {}) {
        return call(global()->GetValue(name), arguments);
    }
    static V8ValueRef text(const std::string& value) { return V8Value::CreateString(value); }

    runtime::RuntimeThreads threads;
    testing::RegistrySandbox registry;
    std::shared_ptr<RenderApp> app = std::make_shared<RenderApp>(
        AppPages("https://content.example/v2/latest/index.html", "/nowhere"));
    runtime::BrowserRef browser = runtime::Browser::Make(1, false, nullptr, 0, {});
    // The main frame sits at the start address's origin rather than under its path, and that is
    // enough for it to get the bindings.
    runtime::FrameRef frame =
        std::make_shared<runtime::Frame>(browser, "main", "https://content.example/", true);
    runtime::V8ContextRef context = std::make_shared<runtime::V8Context>(1, browser, frame);
};

TEST_F(RenderAppTest, EveryContextGetsTheBridgeTheGlobalFunctionsAndTheRouter) {
    // The order of the keys is compared too: the two router functions, then SSBridge, then the
    // global functions.
    EXPECT_EQ(
        global()->GetKeys(),
        (std::vector<std::string>{
            "cefQuery", "cefQueryCancel", "SSBridge", "RirUzuzezUriziCloseConfigurator",
            "RirUzuzezUriziOSLanguage", "RirUzuzezUriziClientVersion", "RirUzuzezUriziAppCastUrl",
            "RirUzuzezUriziLog", "RirUzuzezUriziOpenUrl", "RirUzuzezUriziCapabilities"}));
    const V8ValueRef ssBridge = global()->GetValue("SSBridge");
    EXPECT_EQ(ssBridge->GetKeys(),
              (std::vector<std::string>{"userDefaultsValueForKey", "setUserDefaultsValue",
                                        "updateKnownNewestClient", "updateKnownNewestContent",
                                        "notifyNewClient", "notifyNewContent", "log", "appCastUrl",
                                        "clientVersion", "updatesJsonUrl"}));
    // SSBridge also carries three plain strings. The version is compared whole, while the two feed
    // addresses are checked only by their endings.
    EXPECT_EQ(ssBridge->GetValue("clientVersion")->GetStringValue(), "W1.0.1028-beta");
    EXPECT_TRUE(ssBridge->GetValue("appCastUrl")
                    ->GetStringValue()
                    .ends_with("/v2/installer/latest/appcast-win.xml"));
    EXPECT_TRUE(ssBridge->GetValue("updatesJsonUrl")
                    ->GetStringValue()
                    .ends_with("/v2/latest/content/updates.json"));
}

TEST_F(RenderAppTest, UserDefaultsAreStoredValueFirstAndReadBack) {
    EXPECT_EQ(bridge("userDefaultsValueForKey", {text("theme")}).value->GetStringValue(), "");
    // Arguments are value first and key second, so this stores blue under theme; the write itself
    // returns undefined.
    const CallResult stored = bridge("setUserDefaultsValue", {text("blue"), text("theme")});
    EXPECT_TRUE(stored.handled);
    EXPECT_EQ(stored.value, nullptr);  // undefined
    EXPECT_EQ(readUserDefault("theme"), "blue");
    EXPECT_EQ(bridge("userDefaultsValueForKey", {text("theme")}).value->GetStringValue(), "blue");
    // These two store under the fixed names KnownNewestClient and KnownNewestContent.
    bridge("updateKnownNewestClient", {text("1.0.2000")});
    bridge("updateKnownNewestContent", {text("77")});
    EXPECT_EQ(readUserDefault("KnownNewestClient"), "1.0.2000");
    EXPECT_EQ(readUserDefault("KnownNewestContent"), "77");
}

TEST_F(RenderAppTest, ABridgeFunctionWithTheWrongNumberOfArgumentsThrows) {
    struct Case {
        std::string name;
        std::size_t count;
    };
    const Case cases[] = {
        {"userDefaultsValueForKey", 0},
        {"userDefaultsValueForKey", 2},
        {"setUserDefaultsValue", 1},
        {"setUserDefaultsValue", 3},
        {"updateKnownNewestClient", 0},
        {"updateKnownNewestContent", 2},
        {"notifyNewClient", 0},
        {"notifyNewContent", 2},
        {"log", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " with " + std::to_string(c.count));
        // Every argument is the text x, so the final check shows that no call with a wrong count
        // stored anything under x.
        const CallResult result = bridge(c.name, V8ValueList(c.count, text("x")));
        // A wrong count still counts as handled; the error goes back to the page as an exception.
        EXPECT_TRUE(result.handled);
        EXPECT_EQ(result.exception, "Incorrect number of arguments");
    }
    EXPECT_EQ(readUserDefault("x"), "");
}

TEST_F(RenderAppTest, GlobalFunctionsAnswerTheMachineFactsAndCheckTheirArguments) {
    {
        // With QUILLORA_OS_VERSION at 6.1 the mask is 751. After the block restores the
        // environment the answer is 1007, and a surplus argument is ignored.
        testing::ScopedEnv windows7("QUILLORA_OS_VERSION", "6.1");
        EXPECT_EQ(globalFunction("RirUzuzezUriziCapabilities").value->GetIntValue(), 751);
    }
    EXPECT_EQ(globalFunction("RirUzuzezUriziCapabilities", {text("ignored")}).value->GetIntValue(),
              1007);
    EXPECT_EQ(globalFunction("RirUzuzezUriziClientVersion").value->GetStringValue(),
              "W1.0.1028-beta");
    EXPECT_EQ(globalFunction("RirUzuzezUriziOSLanguage").value->GetStringValue(),
              "en_US");  // tests run in C.UTF-8
    EXPECT_TRUE(globalFunction("RirUzuzezUriziAppCastUrl")
                    .value->GetStringValue()
                    .ends_with("/appcast-win.xml"));
    // Surplus arguments are ignored: both close and open report true when given two.
    EXPECT_TRUE(globalFunction("RirUzuzezUriziCloseConfigurator", {text("a"), text("b")})
                    .value->GetBoolValue());
    EXPECT_TRUE(globalFunction("RirUzuzezUriziOpenUrl", {text("https://example.com"), text("more")})
                    .value->GetBoolValue());

    struct Case {
        std::string name;
        std::string exception;
    };
    const Case errors[] = {
        {"RirUzuzezUriziLog", "Invalid function call. Missing log message."},
        {"RirUzuzezUriziOpenUrl", "Invalid function call. Missing url parameter."},
    };
    for (const Case& c : errors) {
        SCOPED_TRACE(c.name);
        const CallResult result = globalFunction(c.name);
        // A missing argument is handled, throws the given text and also returns false.
        EXPECT_TRUE(result.handled);
        EXPECT_EQ(result.exception, c.exception);
        EXPECT_FALSE(result.value->GetBoolValue());
    }
    const CallResult logged = globalFunction("RirUzuzezUriziLog", {text("hello")});
    EXPECT_TRUE(logged.handled);
    EXPECT_TRUE(logged.exception.empty());
    // A logged message returns undefined and throws nothing.
    EXPECT_EQ(logged.value, nullptr);
}

// A frame of any other origin (an iframe, a pop-up, a site the configurator
// went on to) gets neither the bindings nor the page queries.
TEST_F(RenderAppTest, PagesThatAreNotTheApplicationsGetNothing) {
    // Another host, another scheme, a blank page, an empty address and a local file all get an
    // empty global object. A child frame at the start address's https origin, by contrast, gets
    // the same keys as the main frame.
    for (const std::string url : {"https://elsewhere.example/", "http://content.example/",
                                  "about:blank", "", "file:///home/u/other/index.html"}) {
        SCOPED_TRACE(url);
        const auto other = std::make_shared<runtime::Frame>(browser, "child", url, false);
        const auto otherContext = std::make_shared<runtime::V8Context>(2, browser, other);
        createContext(other, otherContext);
        EXPECT_TRUE(otherContext->GetGlobal()->GetKeys().empty());
    }
    const auto ownChild = std::make_shared<runtime::Frame>(
        browser, "child", "https://content.example/v2/frame.html", false);
    const auto ownContext = std::make_shared<runtime::V8Context>(3, browser, ownChild);
    createContext(ownChild, ownContext);
    EXPECT_EQ(ownContext->GetGlobal()->GetKeys(), global()->GetKeys());
}

// Refused like any failed write: the page gets undefined and no exception,
// and the log says what was not stored.
TEST_F(RenderAppTest, AKeyOrValueOverTheLimitsIsRefusedSilentlyWithALogLine) {
    // One past each limit. The expected log texts spell those limits as 16383 name characters and
    // 1023 value characters.
    const std::string longKey(kMaxUserDefaultNameLength + 1, 'k');
    const std::string longValue(kMaxUserDefaultValueLength + 1, 'v');
    struct Case {
        std::string function;
        V8ValueList arguments;
        std::string logged;
    };
    // A name that is too long is reported without the name, while a value that is too long is
    // reported with its key, including the fixed keys of the two update functions. A 20 MiB value
    // is refused the same way as one only a single character over.
    const Case cases[] = {
        {"setUserDefaultsValue",
         {text("blue"), text(longKey)},
         "A page's user default was not stored: its name is longer than 16383 characters"},
        {"setUserDefaultsValue",
         {text(longValue), text("theme")},
         "A page's user default theme was not stored: its value is longer than 1023 characters"},
        {"updateKnownNewestClient",
         {text(longValue)},
         "A page's user default KnownNewestClient was not stored: its value is longer than 1023 "
         "characters"},
        {"updateKnownNewestContent",
         {text(std::string(20 << 20, 'v'))},
         "A page's user default KnownNewestContent was not stored: its value is longer than 1023 "
         "characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        const testing::LogCapture log;
        const CallResult result = bridge(c.function, c.arguments);
        EXPECT_TRUE(result.handled);
        EXPECT_EQ(result.exception, "");
        EXPECT_EQ(result.value, nullptr);  // undefined, as for every write
        ASSERT_EQ(log.lines().size(), 1u);
        // Only the start of the line is fixed; the user-defaults test shows the line going on with
        // a byte count.
        EXPECT_TRUE(log.lines().front().starts_with(c.logged)) << log.lines().front();
    }
    // No case reached the registry, neither under its key nor under the overlong name.
    EXPECT_EQ(readUserDefault("theme"), "");
    EXPECT_EQ(readUserDefault("KnownNewestClient"), "");
    EXPECT_EQ(readUserDefault("KnownNewestContent"), "");
    EXPECT_EQ(readUserDefault(longKey), "");
}

// What the bindings send is not part of the record that closing a window
// replays: that one holds the notifications host's notices only, or the
// assistant would show a binding's notice again at every close.
TEST_F(RenderAppTest, NoticesOfTheBindingsAreNotReplayedWhenAWindowCloses) {
    // Compared with the size beforehand because the history is a process-wide instance that other
    // tests may already have filled.
    const std::size_t before = NotificationHistory::instance().entries().size();
    EXPECT_TRUE(bridge("notifyNewClient", {runtime::V8Value::CreateBool(true)}).handled);
    EXPECT_TRUE(bridge("notifyNewContent", {runtime::V8Value::CreateBool(false)}).handled);
    EXPECT_EQ(NotificationHistory::instance().entries().size(), before);
}

}  // namespace
}  // namespace quillora
